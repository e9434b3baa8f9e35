// What the app shares for every entry of every look is a palette the share server mails, in
// its default of mailing only the catalogue's own palettes.
#include <gtest/gtest.h>

#include <QUrl>

#include "looks/look_table.h"
#include "server/form.h"
#include "server/palette_policy.h"
#include "server/validate.h"
#include "share/share_variables.h"
#include "tests/looks_flow.h"

namespace lumesca {
namespace {

using test::LooksTest;

// The post's body as the app's HTTP client encodes it, parsed by the server.
share_server::ShareForm parsedByTheServer(const FormVariables& variables) {
    std::string body;
    for (const auto& [name, value] : variables) {
        if (!body.empty()) body += '&';
        body += name + "=" + QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
    }
    auto parsed = share_server::parseShareForm(body, share_server::FormLimits{});
    EXPECT_TRUE(std::holds_alternative<share_server::ShareForm>(parsed));
    return std::get<share_server::ShareForm>(parsed);
}

TEST_F(LooksTest, EveryEntryTheAppSharesIsOneTheServerMails) {
    launchAs(1);
    for (const looks::Look& look : looks::lookTable()) {
        for (int type = 1; type <= 36; ++type) {
            app().profileType = type;
            app().launchMakeupColors(std::string(look.menuKey));
            const auto form = parsedByTheServer(share::shareVariables(app(), "kim@example.org"));
            ASSERT_FALSE(share_server::validateShareForm(form)) << look.key << " " << type;
            const auto admitted = share_server::admitPalette(form, share_server::PalettePolicy{});
            EXPECT_TRUE(std::holds_alternative<share_server::ShareForm>(admitted)) << look.key << " " << type;
        }
    }
}

}  // namespace
}  // namespace lumesca
