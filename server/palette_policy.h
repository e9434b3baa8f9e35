#pragma once
#include <string>
#include <variant>
#include <vector>

#include "server/form.h"

namespace lumesca::share_server {

// Which palettes the server mails. By default only the catalogue's own: the operator's
// address then never carries text or links that a stranger chose.
struct PalettePolicy {
    bool allowOther = false;
    // With allowOther, the hosts a link may point to (lower case, no port); none: no links.
    std::vector<std::string> shopHosts;
};

// The form to build the mail from, or why the palette is refused (422). A catalogue palette
// comes back in the catalogue's own text; another, when allowed, as it was posted once every
// link is on a shop host and no text holds a bidirectional override or an invisible character.
using PaletteResult = std::variant<ShareForm, Rejection>;
PaletteResult admitPalette(const ShareForm& form, const PalettePolicy& policy);

}  // namespace lumesca::share_server
