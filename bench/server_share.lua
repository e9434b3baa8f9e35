-- wrk script for bench/server_load.sh: posts the app's share form (37 variables, form-encoded)
-- and counts the answers by status. SHARE_DELAY_MS paces each connection (0: as fast as it can).

local slots = {
  {"Foundation_Color", "Foundation_Product", "Foundation_Description", "Foundation_Product_Link"},
  {"Eye_Shadow_Color", "Eye_Shadow_Product", "Eye_Shadow_Description", "Eye_Shadow_Product_Link"},
  {"Eye_Crease_Color", "Eye_Crease_Product", "Eye_Crease_Description", "Eye_Crease_Product_Link"},
  {"Eye_Liner_Color", "Eye_Liner_Product", "Eye_Liner_Description", "Eye_Liner_Product_Link"},
  {"Mascara_Color", "Mascara_Product", "Mascara_Description", "Mascara_Product_Link"},
  {"Blush_Color", "Blush_Product", "Blush_Description", "Blush_Product_Link"},
  {"Lip_Liner_Color", "Lip_Liner_Product", "Lip_Liner_Description", "Lip_Liner_Product_Link"},
  {"Lip_Gloss_Color", "Lip_Gloss_Product", "Lip_Gloss_Description", "Lip_Gloss_Product_Link"},
  {"Lipstick_Color", "Lipstick_Product", "Lipstick_Description", "Lipstick_Link"},
}

local function encode(text)
  return (text:gsub("[^%w%-%._~]", function(c) return string.format("%%%02X", string.byte(c)) end))
end

local parts = {"emailAddress=" .. encode(os.getenv("SHARE_RECIPIENT") or "bench@lumesca.example")}
for i, names in ipairs(slots) do
  local values = {"Shade " .. i, "LM-" .. (100 + i), "Blend with a brush, then build up where needed.",
                  "www.lumesca.example/products/" .. (100 + i)}
  for j, name in ipairs(names) do parts[#parts + 1] = name .. "=" .. encode(values[j]) end
end

wrk.method = "POST"
wrk.path = "/tools/email_makeup_list.php"
wrk.body = table.concat(parts, "&")
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"

local pause = tonumber(os.getenv("SHARE_DELAY_MS") or "0")
local threads = {}

function setup(thread)
  threads[#threads + 1] = thread
end

function init(args)
  counts = {}
end

function delay()
  return pause
end

function response(status, headers, body)
  counts[status] = (counts[status] or 0) + 1
end

-- One "status NNN: COUNT" line per status seen, summed over the threads.
function done(summary, latency, requests)
  local total = {}
  for _, thread in ipairs(threads) do
    for status, count in pairs(thread:get("counts")) do total[status] = (total[status] or 0) + count end
  end
  local statuses = {}
  for status in pairs(total) do statuses[#statuses + 1] = status end
  table.sort(statuses)
  for _, status in ipairs(statuses) do io.write(string.format("status %d: %d\n", status, total[status])) end
  io.write(string.format("p99 us: %d\n", latency:percentile(99)))
  io.write(string.format("connect errors: %d\n", summary.errors.connect))
  io.write(string.format("read errors: %d\n", summary.errors.read + summary.errors.write + summary.errors.timeout))
end
