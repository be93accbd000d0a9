// The main window's controls, built from its design, and its event handlers.
#include "Unit1.h"

#include <string>

#include "Application.h"
#include "TargetNames.h"
#include "Unit1Design.h"
#include "run/ExtractionRun.h"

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
      OpenDialog1(std::make_unique<TOpenDialog>(*this, "OpenDialog1")),
      SaveDialog1(std::make_unique<TSaveDialog>(*this, "SaveDialog1")) {
    LoadDesign(Form1Design);
    Button1->OnClick = [this] { Button1Click(); };
    Button2->OnClick = [this] { Button2Click(); };
    Button3->OnClick = [this] { Button3Click(); };
    RadioButton1->OnClick = [this] { RadioButton1Click(); };
    RadioButton2->OnClick = [this] { RadioButton2Click(); };
    OnDropFile = [this](TControl* target, const std::string& fileName) {
        FormDropFile(target, fileName);
    };
}

void TForm1::Button1Click() {
    OpenDialog1->SetFilter("HTML-Dokumente (*.html/*.htm)|*.HTML;*.HTM|Textdateien (*.txt)|*.TXT");
    // Cancelling is not asked: the name confirmed last is taken again.
    OpenDialog1->Execute();
    ShowSourceName();
}

void TForm1::Button2Click() {
    SaveDialog1->SetFilter("Proteinkettendatei (*.ptn)|*.PTN");
    SaveDialog1->Execute();
    ShowTargetName();
}

// Two independent checks, as the window was designed: the radio buttons guarantee that exactly
// one of them holds, so a click runs one extraction.
void TForm1::Button3Click() {
    if (RadioButton1->Checked()) {
        StartExtraction(emNcbiOptimized);
    }
    if (RadioButton2->Checked()) {
        StartExtraction(emIntelligent);
    }
}

void TForm1::RadioButton1Click() { EnableColumnParameters(true); }

void TForm1::RadioButton2Click() { EnableColumnParameters(false); }

void TForm1::StartExtraction(TExtractionMethod method) {
    const std::string source = Edit1->Text();
    if (source.empty() || source == kSourcePlaceholder) {
        Application->MessageBox("Es wurde keine Quelldatei angegeben", "Fehler", mkWarning);
        return;
    }
    const std::string target = Edit2->Text();
    if (target.empty() || target == kTargetPlaceholder) {
        Application->MessageBox("Es wurde keine Zieldatei angegeben", "Fehler", mkWarning);
        return;
    }
    const TExtractionRequest request{
        .Method = method,
        .SourcePath = source,
        .TargetPath = target,
        .Parameters = {Edit3->Text(), Edit4->Text(), Edit5->Text()},
    };
    {
        // The run blocks the window's thread; the cursor says so until it has ended.
        TBusyCursor busy;
        RunExtraction(request);
    }
    Application->MessageBox("Daten wurden erfolgreich extrahiert", "Information", mkInformation);
}

void TForm1::FormDropFile(TControl* target, const std::string& fileName) {
    if (target == Edit2 || target == Button2) {
        SaveDialog1->SetFileName(fileName);
        ShowTargetName();
    } else {
        OpenDialog1->SetFileName(fileName);
        ShowSourceName();
    }
}

void TForm1::ShowSourceName() {
    const std::string sourceName = OpenDialog1->FileName();
    // No name was ever confirmed: there is nothing to fill in.
    if (sourceName.empty()) {
        return;
    }
    Edit1->SetText(sourceName);
    Edit2->SetText(DeriveTargetName(sourceName));
}

void TForm1::ShowTargetName() {
    if (SaveDialog1->FileName().empty()) {
        return;
    }
    EnsureChainExtension();
    Edit2->SetText(SaveDialog1->FileName());
}

void TForm1::EnableColumnParameters(bool enabled) {
    Edit3->SetEnabled(enabled);
    Edit4->SetEnabled(enabled);
    Edit5->SetEnabled(enabled);
    Label2->SetEnabled(enabled);
    Label3->SetEnabled(enabled);
    Label4->SetEnabled(enabled);
}

// The dialog keeps the extended name, so it offers it when it opens again.
void TForm1::EnsureChainExtension() {
    if (!HasChainExtension(SaveDialog1->FileName())) {
        SaveDialog1->SetFileName(SaveDialog1->FileName() + ".ptn");
    }
}
