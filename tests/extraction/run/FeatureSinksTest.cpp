// The features' sink at its edges: a compressed target left behind when a stop request came.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "Interruption.h"
#include "TempFolder.h"
#include "features/RecordFeatures.h"
#include "io/ChainWriter.h"
#include "io/Deflaters.h"
#include "run/FeatureSinks.h"

namespace {

constexpr std::string_view kHeader[] = {
    "LOCUS       SMALL                     30 bp    DNA     linear   BCT 01-JAN-2000",
    "VERSION     SMALL.1",
    "FEATURES             Location/Qualifiers",
    "     CDS             1..30",
    "                     /protein_id=\"P1.1\"",
    "                     /translation=\"MKLVAGHIK\"",
    "ORIGIN",
};

class FeatureSinksTest : public TempFolder {};

// A sink destroyed without its Close, as when a run fails, ends its compressed member quietly;
// a stop request that makes that last write fail must not end the program.
TEST_F(FeatureSinksTest, CompressedTargetLeftWhileAStopIsRequested) {
    const TFileHandle source(::open(Write("source.gb", "x").c_str(), O_RDONLY | O_CLOEXEC));
    for (const TCompression compression : {cpGzip, cpXz, cpZstd}) {
        SCOPED_TRACE(compression);
        EXPECT_EXIT(
            {
                TRecordFeatures features;
                features.KeepOnly({"CDS"});
                for (const std::string_view line : kHeader) features.Take(line, true);
                features.Finish();
                std::optional<TFeatureFastaSink> sink;
                sink.emplace(features, TRunFile(TNamedFile(PathOf("out.faa"))), TFeatureForm{},
                             nullptr);
                sink->CompressWith(MakeDeflater(compression));
                TChainWriter writer(16, sink->WriterRoom(16));
                TRecordInfo record;
                record.Number = 1;
                record.Id = "SMALL.1";
                sink->BeginRecord(record, {source, false}, writer);
                sink->EndRecord(writer);
                sink->EndSource(writer);
                TStopRequest stop;
                stop.Request(2);
                const TStopScope scope(&stop);
                sink.reset();
                std::exit(0);
            },
            testing::ExitedWithCode(0), "");
    }
}

}  // namespace
