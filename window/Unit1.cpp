// The main window's controls, built from its design, and its event handlers.
#include "Unit1.h"

#include "Unit1Design.h"

TForm1* Form1 = nullptr;

TForm1::TForm1()
    : TForm("Form1"),
      Button1(CreateControl<TButton>("Button1")),
      Edit1(CreateControl<TEdit>("Edit1")),
      Button2(CreateControl<TButton>("Button2")),
      Edit2(CreateControl<TEdit>("Edit2")),
      Button3(CreateControl<TButton>("Button3")),
      Panel1(CreateControl<TPanel>("Panel1")),
      RadioButton1(CreateControl<TRadioButton>("RadioButton1")),
      RadioButton2(CreateControl<TRadioButton>("RadioButton2")),
      Edit3(CreateControl<TEdit>("Edit3")),
      Edit4(CreateControl<TEdit>("Edit4")),
      Edit5(CreateControl<TEdit>("Edit5")),
      Panel2(CreateControl<TPanel>("Panel2")),
      Label1(CreateControl<TLabel>("Label1")),
      Label2(CreateControl<TLabel>("Label2")),
      Label3(CreateControl<TLabel>("Label3")),
      Label4(CreateControl<TLabel>("Label4")),
      openDialog_(std::make_unique<TOpenDialog>(*this, "OpenDialog1")),
      saveDialog_(std::make_unique<TSaveDialog>(*this, "SaveDialog1")) {
    OpenDialog1 = openDialog_.get();
    SaveDialog1 = saveDialog_.get();
    LoadDesign(Form1Design);
    Button1->OnClick = [this] { Button1Click(); };
    Button2->OnClick = [this] { Button2Click(); };
    Button3->OnClick = [this] { Button3Click(); };
    RadioButton1->OnClick = [this] { RadioButton1Click(); };
    RadioButton2->OnClick = [this] { RadioButton2Click(); };
}

void TForm1::Button1Click() {}

void TForm1::Button2Click() {}

void TForm1::Button3Click() {}

void TForm1::RadioButton1Click() {
    Edit3->SetEnabled(true);
    Edit4->SetEnabled(true);
    Edit5->SetEnabled(true);
    Label2->SetEnabled(true);
    Label3->SetEnabled(true);
    Label4->SetEnabled(true);
}

void TForm1::RadioButton2Click() {
    Edit3->SetEnabled(false);
    Edit4->SetEnabled(false);
    Edit5->SetEnabled(false);
    Label2->SetEnabled(false);
    Label3->SetEnabled(false);
    Label4->SetEnabled(false);
}
