// The share mail: for every sender, sender name and subject the configuration accepts and
// every share the checks accept, the message keeps its shape (see mail_checks.h).
//
// Input: sender, sender name, subject, recipient, then the 36 palette values slot by slot
// (colour, product, description, link), each ended by a backslash and one more character
// (a doubled backslash is a literal one). An empty sender keeps the default one.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "mail_checks.h"
#include "server/config.h"
#include "server/validate.h"

namespace ss = lumesca::share_server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    ss::Config config;
    try {
        const std::string sender = input.ConsumeRandomLengthString(size);
        if (!sender.empty()) ss::applySetting(config, "sender", sender);
        ss::applySetting(config, "sender_name", input.ConsumeRandomLengthString(size));
        ss::applySetting(config, "subject", input.ConsumeRandomLengthString(size));
        ss::checkConfig(config);
    } catch (const ss::ConfigError&) {
        return 0;
    }

    ss::ShareForm form;
    form.recipient = input.ConsumeRandomLengthString(size);
    for (auto& slot : form.slots) {
        for (std::string* value : {&slot.color, &slot.product, &slot.description, &slot.link}) {
            *value = input.ConsumeRandomLengthString(size);
        }
    }
    if (ss::validateShareForm(form)) return 0;

    const ss::MessageStamp stamp{std::chrono::system_clock::from_time_t(1767225600),
                                 "0123456789ABCDEF0123456789ABCDEF"};
    lumesca::fuzz::checkMail(ss::buildMail(form, config.mail, stamp), form, config.mail);
    return 0;
}
