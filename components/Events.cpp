// Calling event handlers.
#include "Events.h"

#include <utility>

namespace {

TExceptionEvent& HandlerErrorReport() {
    static TExceptionEvent report;
    return report;
}

}  // namespace

void CallHandler(const std::function<void()>& handler) {
    if (!handler) {
        return;
    }
    if (!HandlerErrorReport()) {
        handler();
        return;
    }
    try {
        handler();
    } catch (...) {
        HandlerErrorReport()(std::current_exception());
    }
}

TExceptionEvent SetHandlerErrorReport(TExceptionEvent report) {
    return std::exchange(HandlerErrorReport(), std::move(report));
}
