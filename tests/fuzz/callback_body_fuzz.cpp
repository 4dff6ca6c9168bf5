// The body the VMS's callback rule posts: any text decodes to a record (empty on failure), and a
// decoded record written again decodes to the same record.
#include "fuzz_checks.hpp"
#include "nx/callback_body.hpp"

using namespace vyrn;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::logEveryRecordAsOneLine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body = fuzz::inputText(data, size);
    nx::callbackJson callback = nx::decodeCallback(body);
    auto strict = nx::decodeJsonText<nx::callbackJson>(body);
    if (!strict) {
        fuzz::check(callback.Module.empty() && callback.NameAction.empty(), "an undecodable body gives empty fields",
                    body);
        return 0;
    }
    fuzz::check(strict->Module == callback.Module && strict->NameAction == callback.NameAction,
                "decodeCallback gives the decoded record", body);
    const std::string written = nx::encodeJson(callback);
    nx::callbackJson again = nx::decodeCallback(written);
    fuzz::check(again.Module == callback.Module && again.NameAction == callback.NameAction,
                "a written callback reads back", written);
    fuzz::check(nx::encodeJson(again) == written, "writing is stable", written);
    return 0;
}
