// What a reporter does unless its front end does it otherwise.
#include "BatchReporter.h"

#include <algorithm>
#include <string>

#include "ChosenIds.h"

bool TBatchReporter::ReportMissingIds(TChosenIds& ids, std::string_view message) {
    bool any = false;
    BeginLines();
    std::string line;
    ids.ForEachMissing([&](std::string_view id) {
        // The message stays where it is when the ID is as long as the one before.
        if (line.size() != id.size() + message.size()) line.assign(id).append(message);
        std::copy(id.begin(), id.end(), line.begin());
        Report(rkFailure, line);
        any = true;
    });
    EndLines();
    return any;
}
