// The file dialogs over QFileDialog.
#include "Dialogs.h"

#include <utility>

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include "Controls.h"
#include "QtText.h"

namespace {

QStringList ToQStringList(const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& text : texts) {
        list << ToQString(text);
    }
    return list;
}

TFileDialogHook& FileDialogHook() {
    static TFileDialogHook hook;
    return hook;
}

}  // namespace

TFileDialogHook SetFileDialogHook(TFileDialogHook hook) {
    return std::exchange(FileDialogHook(), std::move(hook));
}

TFileDialog::TFileDialog(TForm& owner, std::string_view name, TFileDialogKind kind)
    : owner_(owner), name_(name), kind_(kind) {}

void TFileDialog::SetFilter(std::string_view filter) {
    // Qt reads the patterns from the last parentheses of an entry and, with
    // HideNameFilterDetails, shows the description alone.
    filter_.clear();
    const QStringList parts = ToQString(filter).split('|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(';', ' ');
        filter_.push_back((parts[i] + " (" + patterns + ")").toStdString());
    }
}

void TFileDialog::SetFileName(std::string_view fileName) { fileName_ = fileName; }

bool TFileDialog::Execute() {
    const TFileDialogRequest request{kind_, name_, filter_, filterIndex_, fileName_};
    const TFileDialogAnswer answer =
        FileDialogHook() ? FileDialogHook()(request) : ShowQtDialog(request);
    if (!answer.Accepted) {
        return false;
    }
    fileName_ = answer.FileName;
    filterIndex_ = answer.FilterIndex;
    return true;
}

TFileDialogAnswer TFileDialog::ShowQtDialog(const TFileDialogRequest& request) const {
    QFileDialog dialog(owner_.Widget());
    dialog.setObjectName(ToQString(request.Name));
    dialog.setAcceptMode(request.Kind == fkOpen ? QFileDialog::AcceptOpen
                                                : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = ToQStringList(request.Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(request.FilterIndex - 1, filters.front()));
    }
    if (!request.FileName.empty()) {
        dialog.selectFile(ToQString(request.FileName));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    // With HideNameFilterDetails Qt answers with the description alone.
    qsizetype filterEntry = -1;
    for (qsizetype i = 0; i < filters.size() && filterEntry < 0; ++i) {
        const QString& entry = filters[i];
        if (dialog.selectedNameFilter() == entry ||
            dialog.selectedNameFilter() == entry.left(entry.lastIndexOf(" ("))) {
            filterEntry = i;
        }
    }
    return {true, dialog.selectedFiles().front().toStdString(),
            filterEntry < 0 ? request.FilterIndex : static_cast<int>(filterEntry) + 1};
}
