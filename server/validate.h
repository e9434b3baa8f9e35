#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "server/form.h"

namespace lumesca::share_server {

// The reason an address is not one plain mailbox we are willing to mail, or nothing.
// Only a bare ASCII local@domain passes: no display name, no list, no quoting, no controls.
std::optional<std::string> recipientProblem(std::string_view address);

// The reason a text is unfit for the mail, or nothing: it must be UTF-8 without control
// characters (C0, DEL, C1), so no value can break a line or a header.
std::optional<std::string> textProblem(std::string_view text);

// The reason a text would not show as it reads, or nothing: bidirectional controls reorder
// what follows them, invisible characters hide what a text says.
std::optional<std::string> deceptiveTextProblem(std::string_view text);

// Checks the recipient and every palette value; the first problem refuses the share with 400.
std::optional<Rejection> validateShareForm(const ShareForm& form);

// True when a scheme-less link is a plain host[:port] with an optional path, parameters,
// query and fragment, so that "http://" + link is a web page and nothing else.
bool isPlainLink(std::string_view link);

// Host names made of dot-separated labels (letters, digits, inner '-'); mail domains need
// at least two of them.
bool isHostName(std::string_view host, std::size_t minLabels);

// The form of an address that counts for its rate limit: lower case, without a "+tag".
std::string recipientKey(std::string_view address);

}  // namespace lumesca::share_server
