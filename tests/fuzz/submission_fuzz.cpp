// The score server's reading of a submitted run's form body, and its reach check of what it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/RunLimits.h"
#include "server/Submission.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto run = server::readSubmission(std::string(reinterpret_cast<const char*>(data), size), &error);
    if (run && run->name.size() > server::kMaxNameBytes) std::abort();
    if (!run && error.empty()) std::abort();  // a refusal always says why
    if (run) server::reachRefusal(*run);  // any level, score and time the parser lets through
    return 0;
}
