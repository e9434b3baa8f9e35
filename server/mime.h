#pragma once
#include <chrono>
#include <string>
#include <string_view>

#include "server/form.h"

namespace lumesca::share_server {

// The fixed parts of every mail, from the configuration.
struct MailSettings {
    std::string sender;      // bare address, envelope and From
    std::string senderName;  // display name in From; may be empty
    std::string subject;
};

// What differs between two otherwise equal mails; fixed by tests, fresh in service.
struct MessageStamp {
    std::chrono::system_clock::time_point date;
    std::string uniqueId;  // letters and digits; names the Message-ID and the MIME boundary
};
MessageStamp freshStamp();

// One composed message with its envelope.
struct Mail {
    std::string sender;
    std::string recipient;
    std::string data;  // RFC 5322 text with CRLF line ends
};

// Builds the multipart/alternative mail of a validated share: a greeting, then the nine
// slots in order, as plain text and as HTML, both UTF-8 and quoted-printable.
Mail buildMail(const ShareForm& form, const MailSettings& settings, const MessageStamp& stamp);

// Quoted-printable with CRLF for each '\n', lines of at most 76 octets, and a '.' that
// starts a line escaped so that no transport can read it as the end of the data.
std::string encodeQuotedPrintable(std::string_view text);

// A header value as it may stand after "Name: ": printable ASCII as it is, anything else as
// folded RFC 2047 encoded words.
std::string encodeHeaderText(std::string_view text);

std::string escapeHtml(std::string_view text);

// RFC 5322 date in UTC, independent of the locale.
std::string formatDate(std::chrono::system_clock::time_point time);

}  // namespace lumesca::share_server
