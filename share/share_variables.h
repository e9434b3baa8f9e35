#pragma once
#include <string>

#include "app/makeup_app_proto.h"
#include "platform/http.h"

namespace lumesca::share {

// The share post's thirty-seven variables: the address, then four per palette slot,
// under the names the server script expects.
FormVariables shareVariables(const makeupApp_proto& app, const std::string& emailAddress);

}  // namespace lumesca::share
