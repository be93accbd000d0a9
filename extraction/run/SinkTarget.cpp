// Opening, checking, closing and removing a sink's one target.
#include "run/SinkTarget.h"

#include "Errors.h"
#include "io/RunFileAccess.h"

void FinishQuietly(TDeflater* deflater, const TFileHandle& file) noexcept {
    if (deflater == nullptr || !file.IsOpen()) return;
    try {
        deflater->Finish(file);
    } catch (const EInOutError&) {
    } catch (const EInterrupted&) {
        // A stop asked for while the error is being handled: the program ends after reporting it.
    }
}

void SaveQuietly(TChainWriter& writer) noexcept {
    try {
        writer.Flush();
    } catch (const EInOutError&) {
    } catch (const EInterrupted&) {
        // A stop asked for while the error is being handled: the program ends after reporting it.
    }
}

TSinkTarget::~TSinkTarget() {
    FinishQuietly(deflater_.get(), file_);
    if (target_) DropRunTarget(file_, *target_);
}

void TSinkTarget::OpenFor(const TFileHandle& source) {
    if (target_ && !file_.IsOpen()) {
        file_ = OpenTarget(*target_, source);
    } else if (target_ && !sourceChecked_) {
        CheckOpenTarget(file_, source);
    }
    sourceChecked_ = true;
}

void TSinkTarget::AppendWritten(std::string_view entries, const TFileHandle& source) {
    if (!target_) return;
    if (!file_.IsOpen()) file_ = OpenTarget(*target_, source);
    if (deflater_) {
        deflater_->Write(entries, file_);
    } else {
        file_.WriteAll(entries);
    }
}

void TSinkTarget::Close() {
    if (!file_.IsOpen()) return;
    if (deflater_) deflater_->Finish(file_);
    CloseRunTarget(file_, *target_);
}

void TSinkTarget::Remove() noexcept {
    sourceChecked_ = false;
    if (target_) RemoveRunTarget(file_, *target_);
}
