// The standard file-open and file-save dialogs. Each keeps the name and the filter entry of its
// last confirmation, so a cancel leaves both as they were.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TForm;

enum TFileDialogKind { fkOpen, fkSave };

// What one showing of a file dialog starts with.
struct TFileDialogRequest {
    TFileDialogKind Kind = fkOpen;
    std::string Name;                 // the dialog component's name
    std::vector<std::string> Filter;  // the entries in Qt's form: "description (patterns)"
    int FilterIndex = 1;              // 1-based entry preselected
    std::string FileName;             // the name preselected (empty before any confirmation)
};

// How the user left it.
struct TFileDialogAnswer {
    bool Accepted = false;
    std::string FileName;  // used only when accepted
    int FilterIndex = 1;   // used only when accepted
};

// Stands in for the file dialogs when set; only tests set it. It answers as the user would have.
using TFileDialogHook = std::function<TFileDialogAnswer(const TFileDialogRequest&)>;

// Replaces every file dialog by `hook` (empty: the real dialogs again); returns the previous hook.
TFileDialogHook SetFileDialogHook(TFileDialogHook hook);

class TFileDialog {
  public:
    TFileDialog(const TFileDialog&) = delete;
    TFileDialog& operator=(const TFileDialog&) = delete;

    // Entries "description|patterns|description|patterns...", patterns separated by ';'.
    void SetFilter(std::string_view filter);
    const std::string& FileName() const noexcept { return fileName_; }
    void SetFileName(std::string_view fileName);

    // Shows the dialog modally over its form (or asks the file dialog hook); returns whether
    // the user confirmed a name.
    bool Execute();

  protected:
    TFileDialog(TForm& owner, std::string_view name, TFileDialogKind kind);

  private:
    TFileDialogAnswer ShowQtDialog(const TFileDialogRequest& request) const;

    TForm& owner_;
    std::string name_;
    TFileDialogKind kind_;
    std::vector<std::string> filter_;  // Qt's form of each entry: "description (patterns)"
    int filterIndex_ = 1;
    std::string fileName_;
};

// No check that the file or its folder exists.
class TOpenDialog : public TFileDialog {
  public:
    TOpenDialog(TForm& owner, std::string_view name) : TFileDialog(owner, name, fkOpen) {}
};

// No question before an existing file is chosen.
class TSaveDialog : public TFileDialog {
  public:
    TSaveDialog(TForm& owner, std::string_view name) : TFileDialog(owner, name, fkSave) {}
};
