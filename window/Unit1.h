// The main window: its controls and their event handlers.
#pragma once

#include <memory>
#include <string>

#include "Controls.h"
#include "Dialogs.h"
#include "methods/ExtractionMethods.h"

class TForm1 : public TForm {
  public:
    TForm1();

    TButton* Button1;
    TEdit* Edit1;
    TButton* Button2;
    TEdit* Edit2;
    TButton* Button3;
    TPanel* Panel1;
    TRadioButton* RadioButton1;
    TRadioButton* RadioButton2;
    TEdit* Edit3;
    TEdit* Edit4;
    TEdit* Edit5;
    TPanel* Panel2;
    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    TLabel* Label4;
    const std::unique_ptr<TOpenDialog> OpenDialog1;
    const std::unique_ptr<TSaveDialog> SaveDialog1;

    // Chooses the source and proposes a target beside it.
    void Button1Click();
    // Chooses the target, which always ends in ".ptn".
    void Button2Click();
    // Checks both file fields, runs one extraction with the chosen method, reports success.
    // An error of the run is left to the standard error report.
    void Button3Click();
    // The column method: its parameter fields and labels take input.
    void RadioButton1Click();
    // The character filter: the column method's fields and labels are greyed, texts kept.
    void RadioButton2Click();
    // A file dropped onto Edit2 or Button2 is chosen as the target, anywhere else as the source,
    // as if it had been confirmed in that Browse button's dialog.
    void FormDropFile(TControl* target, const std::string& fileName);

  private:
    // Fills Edit1 with OpenDialog1's name and Edit2 with the target derived from it.
    void ShowSourceName();
    // Fills Edit2 with SaveDialog1's name, extended to end in ".ptn".
    void ShowTargetName();
    // The steps of one click of Button3 for `method`.
    void StartExtraction(TExtractionMethod method);
    // Appends ".ptn" to SaveDialog1's name unless it ends in exactly that.
    void EnsureChainExtension();
    // Enables or disables the column method's three fields and their labels, in that order.
    void EnableColumnParameters(bool enabled);
};

extern TForm1* Form1;
