-- Wireshark / tshark dissector for the setup wizard's unit protocol (UDP,
-- magic "SWP12345"). See README.md, "Reading the traffic".
--
-- Install: copy this file into Wireshark's plugin folder
-- (~/.local/lib/wireshark/plugins/ for one user, or the system's
-- lib/wireshark/plugins/), or load it for one run with
--   tshark -X lua_script:swp.lua -o "swp.passwords:PASSWORD" -r capture.pcap
--
-- Payloads are RC4-enciphered with the unit's password (the default key when
-- the password is empty). The dissector tries the passwords of its
-- preferences, the default key and plain text (a capture made from the
-- wizard's debug log holds the payloads as the wizard saw them). The key
-- under which a login's AUTH_PHRASE reads correctly is kept for that unit and
-- its client; the other packets of a unit are read with that key when their
-- TLVs then make sense, otherwise with the first candidate under which they
-- do.

-- Loaded twice (installed in a plugin folder and named with -X lua_script),
-- the second copy steps aside: a protocol can be registered only once.
do
    local found, existing = pcall(Dissector.get, "swp")
    if found and existing ~= nil then return end
end

local swp = Proto("swp", "Setup Wizard Protocol")

local HEADER_LEN = 18
local MAGIC = "SWP12345"
local CLIENT_PORT = 5433
local UNIT_PORT = 5432
local SURVEY_ENTRY_LEN = 49
local DEFAULT_KEY = "qpwzmtrnva7281xbhcje"
local AUTH_PHRASE = "Ozneg zghshb mlifznjbb qbhyam. Gosxp CUUPQ text sent to the unit; never shown to any users."

local opcode_names = {
    [0] = "Discover",
    [1] = "Login",
    [2] = "Logout",
    [3] = "Get config",
    [4] = "Set config",
    [6] = "Event",
    [7] = "Site survey",
    [8] = "Station get config",
    [9] = "Station set config",
}

local tlv_names = {
    [0x00] = "DEVICE_MODE",
    [0x01] = "DEV_NAME",
    [0x02] = "DEV_MAC",
    [0x30] = "IP_MODE",
    [0x31] = "LAN_IP",
    [0x32] = "LAN_NETMASK",
    [0x33] = "LAN_GATEWAY",
    [0x50] = "WL_SSID",
    [0x51] = "WL_CH_LIST",
    [0x52] = "WL_EXT_CH",
    [0x53] = "WL_STD_CH",
    [0x54] = "WL_WIRELESS_MODE",
    [0x59] = "WL_STATION_FLAG",
    [0x60] = "WL_SECURITY_MODE",
    [0x61] = "WL_AUTH_MODE",
    [0x62] = "WL_WEPKEY_LEN",
    [0x63] = "WL_WEPKEY",
    [0x67] = "WL_WEPKEY_INDEX",
    [0x68] = "WL_WPA_MODE",
    [0x69] = "WL_WPA_CIPHER",
    [0x6A] = "WL_WPA_PSK",
    [0x6B] = "WL_WPS_PBC",
    [0x6C] = "WL_WPS_PIN",
    [0x90] = "AUTH_PHRASE",
    [0x91] = "RESULT",
    [0x92] = "PORT",
    [0x93] = "CONFIG_QUERY",
    [0x95] = "TLVTYPE_OTHER_CONNECTTIMEOUT",
    [0x96] = "TLVTYPE_OTHER_WPS_STATUS",
}

local device_modes = { [0] = "Query", [1] = "Access point", [2] = "Wireless bridge" }
local ip_modes = { [0] = "Static", [1] = "DHCP" }
local wireless_modes = {
    [0] = "802.11 b/g mixed", [1] = "802.11 b only", [2] = "802.11 a only", [3] = "802.11 a/b/g mixed",
    [4] = "802.11 g only", [5] = "802.11 a/b/g/n mixed", [6] = "802.11 n only", [7] = "802.11 g/n mixed",
    [8] = "802.11 a/n mixed", [9] = "802.11 b/g/n mixed",
}
local security_modes = { [0] = "None", [1] = "WEP", [2] = "WPA (pre-shared key)" }
local auth_modes = { [0] = "Open", [1] = "Shared", [2] = "Auto" }
local wepkey_lens = { [0] = "64-bit", [1] = "128-bit" }
local wpa_modes = { [0] = "WPA only", [1] = "WPA2 only", [2] = "WPA or WPA2" }
local wpa_ciphers = { [0] = "TKIP", [1] = "AES", [2] = "TKIP and AES" }
local result_names = { [0] = "Failure", [1] = "Success" }
local survey_encryptions = { [0] = "Not Use", [1] = "WEP", [2] = "TKIP", [3] = "AES", [4] = "TKIP/AES" }
local survey_authentications = {
    [0] = "OPEN", [2] = "WPA-PSK", [3] = "WPA2-PSK", [4] = "WPA-PSK/WPA2-PSK", [5] = "WPA", [6] = "WPA2",
    [7] = "WPA/WPA2",
}
local wps_status_names = {
    [0] = "Not used", [1] = "Idle", [2] = "WSC Fail(Ignore this if Intel/Marvell registrar used)",
    [3] = "Start WSC Process", [4] = "Received EAPOL-Start", [5] = "Sending EAP-Req(ID)",
    [6] = "Receive EAP-Rsp(ID)", [7] = "Receive EAP-Req with wrong WSC SMI Vendor Id",
    [8] = "Receive EAPReq with wrong WSC Vendor Type", [9] = "Sending EAP-Req(WSC_START)", [10] = "Send M1",
    [11] = "Received M1", [12] = "Send M2", [13] = "Received M2", [14] = "Received M2D", [15] = "Send M3",
    [16] = "Received M3", [17] = "Send M4", [18] = "Received M4", [19] = "Send M5", [20] = "Received M5",
    [21] = "Send M6", [22] = "Received M6", [23] = "Send M7", [24] = "Received M7", [25] = "Send M8",
    [26] = "Received M8", [27] = "Processing EAP Response (ACK)", [28] = "Processing EAP Request (Done)",
    [29] = "Processing EAP Response (Done)", [30] = "Sending EAP-Fail", [31] = "WSC_ERROR_HASH_FAIL",
    [32] = "WSC_ERROR_HMAC_FAIL", [33] = "WSC_ERROR_DEV_PWD_AUTH_FAIL", [34] = "Configured", [35] = "SCAN AP",
    [36] = "EAPOL START SENT", [37] = "WSC_EAP_RSP_DONE_SENT", [38] = "WAIT PINCODE", [257] = "PBC:TOO MANY AP",
    [258] = "PBC:NO AP", [259] = "EAP_FAIL_RECEIVED", [260] = "EAP_NONCE_MISMATCH", [261] = "EAP_INVALID_DATA",
    [262] = "PASSWORD_MISMATCH", [263] = "EAP_REQ_WRONG_SMI", [264] = "EAP_REQ_WRONG_VENDOR_TYPE",
}

local f = {
    magic = ProtoField.string("swp.magic", "Magic"),
    version = ProtoField.uint8("swp.version", "Version"),
    mac = ProtoField.ether("swp.mac", "Sender MAC"),
    opcode = ProtoField.uint8("swp.opcode", "Opcode", base.DEC, opcode_names),
    length = ProtoField.uint16("swp.length", "Payload length"),
    direction = ProtoField.string("swp.direction", "Direction"),
    key = ProtoField.string("swp.key", "Payload key"),
    enciphered = ProtoField.bytes("swp.enciphered", "Enciphered payload"),
    payload = ProtoField.bytes("swp.payload", "Payload"),
    tlv = ProtoField.none("swp.tlv", "TLV"),
    tlv_type = ProtoField.uint8("swp.tlv.type", "Type", base.HEX, tlv_names),
    tlv_length = ProtoField.uint8("swp.tlv.length", "Length"),
    tlv_value = ProtoField.bytes("swp.tlv.value", "Value"),
    device_mode = ProtoField.uint8("swp.device_mode", "Device mode", base.DEC, device_modes),
    dev_name = ProtoField.string("swp.dev_name", "Device name"),
    dev_mac = ProtoField.ether("swp.dev_mac", "Device MAC"),
    ip_mode = ProtoField.uint8("swp.ip_mode", "IP mode", base.DEC, ip_modes),
    lan_ip = ProtoField.ipv4("swp.lan_ip", "IP address"),
    lan_netmask = ProtoField.ipv4("swp.lan_netmask", "Netmask"),
    lan_gateway = ProtoField.ipv4("swp.lan_gateway", "Gateway"),
    wl_ssid = ProtoField.string("swp.wl_ssid", "SSID"),
    wl_ch_list = ProtoField.string("swp.wl_ch_list", "Channel list"),
    wl_channel = ProtoField.uint8("swp.wl_channel", "Channel"),
    wl_ext_ch = ProtoField.uint8("swp.wl_ext_ch", "Extension channel"),
    wl_std_ch = ProtoField.uint8("swp.wl_std_ch", "Standard channel"),
    wl_wireless_mode = ProtoField.uint8("swp.wl_wireless_mode", "Wireless mode", base.DEC, wireless_modes),
    wl_station_flag = ProtoField.uint8("swp.wl_station_flag", "Station flag"),
    wl_security_mode = ProtoField.uint8("swp.wl_security_mode", "Security mode", base.DEC, security_modes),
    wl_auth_mode = ProtoField.uint8("swp.wl_auth_mode", "WEP authentication", base.DEC, auth_modes),
    wl_wepkey_len = ProtoField.uint8("swp.wl_wepkey_len", "WEP key length", base.DEC, wepkey_lens),
    wl_wepkey = ProtoField.string("swp.wl_wepkey", "WEP key"),
    wl_wepkey_index = ProtoField.uint8("swp.wl_wepkey_index", "WEP key index"),
    wl_wpa_mode = ProtoField.uint8("swp.wl_wpa_mode", "WPA mode", base.DEC, wpa_modes),
    wl_wpa_cipher = ProtoField.uint8("swp.wl_wpa_cipher", "WPA cipher", base.DEC, wpa_ciphers),
    wl_wpa_psk = ProtoField.string("swp.wl_wpa_psk", "WPA pass phrase"),
    wl_wps_pbc = ProtoField.none("swp.wl_wps_pbc", "WPS push button"),
    wl_wps_pin = ProtoField.string("swp.wl_wps_pin", "WPS PIN"),
    wl_wps_pin_number = ProtoField.uint32("swp.wl_wps_pin_number", "Device WPS PIN"),
    auth_phrase = ProtoField.string("swp.auth_phrase", "Authentication phrase"),
    result = ProtoField.uint8("swp.result", "Result", base.DEC, result_names),
    port = ProtoField.uint16("swp.port", "Session port"),
    config_query = ProtoField.uint8("swp.config_query", "Config query"),
    connect_timeout = ProtoField.bytes("swp.connect_timeout", "Session ended by the unit"),
    wps_status = ProtoField.uint32("swp.wps_status", "WPS status", base.DEC, wps_status_names),
    survey_entry = ProtoField.none("swp.survey", "Survey entry"),
    survey_flag0 = ProtoField.uint8("swp.survey.flag0", "Flag (byte 0)"),
    survey_ssid = ProtoField.string("swp.survey.ssid", "SSID"),
    survey_bssid = ProtoField.ether("swp.survey.bssid", "BSSID"),
    survey_signal = ProtoField.uint32("swp.survey.signal", "Signal (%)"),
    survey_channel = ProtoField.uint32("swp.survey.channel", "Channel"),
    survey_encryption = ProtoField.uint8("swp.survey.encryption", "Encryption", base.DEC, survey_encryptions),
    survey_authentication = ProtoField.uint8("swp.survey.authentication", "Authentication", base.DEC,
                                             survey_authentications),
    survey_flag47 = ProtoField.uint8("swp.survey.flag47", "Flag (byte 47)"),
    survey_wps = ProtoField.uint8("swp.survey.wps", "WPS offered"),
    survey_rest = ProtoField.bytes("swp.survey.rest", "Short entry"),
}
local field_list = {}
for _, v in pairs(f) do field_list[#field_list + 1] = v end
swp.fields = field_list

local e = {
    short = ProtoExpert.new("swp.short", "Datagram shorter than the 18-byte header",
                            expert.group.MALFORMED, expert.severity.ERROR),
    version = ProtoExpert.new("swp.bad_version", "Version is not 2", expert.group.PROTOCOL, expert.severity.WARN),
    total_length = ProtoExpert.new("swp.bad_total_length", "Total length does not match the datagram",
                                   expert.group.MALFORMED, expert.severity.WARN),
    opcode = ProtoExpert.new("swp.unknown_opcode", "Unknown opcode", expert.group.UNDECODED, expert.severity.WARN),
    tlv_cut = ProtoExpert.new("swp.tlv_cut", "TLV runs past the end of the payload",
                              expert.group.MALFORMED, expert.severity.ERROR),
    trailing = ProtoExpert.new("swp.trailing_byte", "Trailing byte after the last TLV",
                               expert.group.MALFORMED, expert.severity.WARN),
    width = ProtoExpert.new("swp.bad_value_length", "Value length unusual for this TLV",
                            expert.group.MALFORMED, expert.severity.WARN),
    unknown_tlv = ProtoExpert.new("swp.unknown_tlv", "Unknown TLV type", expert.group.UNDECODED,
                                  expert.severity.NOTE),
    survey_short = ProtoExpert.new("swp.survey_short", "Survey entry shorter than 49 bytes (ignored by the wizard)",
                                   expert.group.MALFORMED, expert.severity.WARN),
    enciphered = ProtoExpert.new("swp.enciphered_unknown_key",
                                 "Payload enciphered with a key that is not known: add the unit's password "
                                     .. "to the protocol's preferences",
                                 expert.group.DECRYPTION, expert.severity.NOTE),
}
local expert_list = {}
for _, v in pairs(e) do expert_list[#expert_list + 1] = v end
swp.experts = expert_list

swp.prefs.passwords = Pref.string("Passwords", "",
                                  "Unit passwords to try on enciphered payloads, separated by commas "
                                      .. "(the default key is always tried)")

-- Bit operations: Lua 5.2 has bit32; older builds ship Wireshark's bit.
local bxor = (bit32 and bit32.bxor) or bit.bxor

-- Plain RC4, fresh state per payload, no keystream discarded. Wireshark's
-- Lua API has no stream cipher, so it is written here.
local function rc4(key, data)
    local s = {}
    for i = 0, 255 do s[i] = i end
    local j = 0
    local klen = #key
    for i = 0, 255 do
        j = (j + s[i] + key:byte(i % klen + 1)) % 256
        s[i], s[j] = s[j], s[i]
    end
    local out = {}
    local i = 0
    j = 0
    for n = 1, #data do
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out[n] = string.char(bxor(data:byte(n), s[(s[i] + s[j]) % 256]))
    end
    return table.concat(out)
end

-- Candidate keys: { label, key } where key nil means plain text.
local function candidates()
    local list = { { label = "none (plain text, as the wizard's debug log holds it)", key = nil },
                   { label = "default key", key = DEFAULT_KEY } }
    for pw in string.gmatch(swp.prefs.passwords or "", "[^,]+") do
        local trimmed = pw:match("^%s*(.-)%s*$")
        if trimmed ~= "" then
            list[#list + 1] = { label = string.format("password \"%s\"", trimmed), key = trimmed }
        end
    end
    return list
end

local function decipher(cand, data)
    if cand.key == nil then return data end
    return rc4(cand.key, data)
end

-- Expected value widths: a number, or nil for "any".
local widths = {
    [0x00] = 1, [0x02] = 6, [0x30] = 1, [0x31] = 4, [0x32] = 4, [0x33] = 4, [0x52] = 1, [0x53] = 1,
    [0x54] = 1, [0x59] = 1, [0x60] = 1, [0x61] = 1, [0x62] = 1, [0x67] = 1, [0x68] = 1, [0x69] = 1,
    [0x6B] = 0, [0x91] = 1, [0x92] = 2, [0x93] = 1, [0x96] = 4,
}

-- Whether a deciphered payload reads as the protocol: every TLV complete and
-- known, with its usual width, and nothing left over. Survey replies are
-- fixed entries whose signal and channel are decimal text.
local function plausible(opcode, data)
    if opcode == 7 then
        if #data % SURVEY_ENTRY_LEN ~= 0 then return false end
        for base_ = 0, #data - SURVEY_ENTRY_LEN, SURVEY_ENTRY_LEN do
            for k = 40, 45 do
                local c = data:byte(base_ + k)
                if not (c == 0 or c == 32 or c == 43 or c == 45 or (c >= 48 and c <= 57)) then return false end
            end
        end
        return true
    end
    local off = 1
    while off <= #data do
        if off + 1 > #data then return false end
        local t, l = data:byte(off), data:byte(off + 1)
        if tlv_names[t] == nil then return false end
        if widths[t] ~= nil and widths[t] ~= l then
            return false
        end
        off = off + 2 + l
        if off - 1 > #data then return false end
    end
    return true
end

local function login_phrase_ok(data)
    local off = 1
    while off + 1 <= #data do
        local t, l = data:byte(off), data:byte(off + 1)
        if off + 1 + l > #data then return false end
        if t == 0x90 then return data:sub(off + 2, off + 1 + l) == AUTH_PHRASE end
        off = off + 2 + l
    end
    return false
end

local function dev_mac_of(data)
    local off = 1
    while off + 1 <= #data do
        local t, l = data:byte(off), data:byte(off + 1)
        if off + 1 + l > #data then return nil end
        if t == 0x02 and l == 6 then return data:sub(off + 2, off + 7) end
        off = off + 2 + l
    end
    return nil
end

-- Per capture state: the key found for each MAC (unit or client) and the
-- choice made for each frame, so that a second pass shows the same.
local key_by_mac = {}
local frame_choice = {}

function swp.init()
    key_by_mac = {}
    frame_choice = {}
end

-- Picks how to read the payload of a packet. Returns the plain payload, the
-- label of the key and why it was chosen, or nil when nothing fits.
local function choose_key(pinfo, opcode, mac, raw)
    local cands = candidates()
    local remembered = frame_choice[pinfo.number]
    if remembered ~= nil then
        if remembered.index == 0 then return nil end
        local c = cands[remembered.index]
        if c ~= nil then return decipher(c, raw), c.label, remembered.why end
    end
    local index, why
    if opcode == 1 then
        for n, c in ipairs(cands) do
            local plain = decipher(c, raw)
            if login_phrase_ok(plain) then
                index, why = n, "the login's authentication phrase reads correctly"
                local unit = dev_mac_of(plain)
                if unit ~= nil then key_by_mac[unit] = n end
                key_by_mac[mac] = n
                break
            end
        end
    end
    if index == nil then
        local known = key_by_mac[mac]
        if known ~= nil and cands[known] ~= nil and plausible(opcode, decipher(cands[known], raw)) then
            index, why = known, "the key of this unit's login"
        end
    end
    if index == nil then
        for n, c in ipairs(cands) do
            if plausible(opcode, decipher(c, raw)) then
                index, why = n, "the only reading under which the TLVs make sense"
                break
            end
        end
    end
    if index == nil and key_by_mac[mac] ~= nil and cands[key_by_mac[mac]] ~= nil then
        -- Nothing reads cleanly: a malformed packet is shown as such under
        -- the key its unit's login proved.
        index, why = key_by_mac[mac], "the key of this unit's login; the payload does not read cleanly"
    end
    if not pinfo.visited then frame_choice[pinfo.number] = { index = index or 0, why = why } end
    if index == nil then return nil end
    return decipher(cands[index], raw), cands[index].label, why
end

-- A subtree item whose label is the given text.
local function labelled(tree, field, range, text)
    local item = tree:add(field, range)
    item:set_text(text)
    return item
end

local function bytes_text(tvbr)
    local parts = {}
    for k = 0, tvbr:len() - 1 do parts[#parts + 1] = tostring(tvbr:range(k, 1):uint()) end
    return table.concat(parts, " ")
end

-- Types whose branch below shows a value of no bytes itself.
local empty_ok = { [0x50] = true, [0x51] = true, [0x6B] = true, [0x95] = true }

-- Adds one TLV value in the form its type calls for. Returns a short summary
-- for the Info column or nil.
local function add_value(t, ptvb, value, l, opcode, item)
    local expected = widths[t]
    if expected ~= nil and expected ~= l then
        item:add_proto_expert_info(e.width, string.format("Unusual value length: %s carries %d bytes, usually %d",
                                                          tlv_names[t], l, expected))
        if l > 0 then item:add(f.tlv_value, value) end
        return nil
    end
    if l == 0 and not empty_ok[t] then
        -- A value of no bytes is legal: shown as empty, never read.
        if t == 0x01 then
            item:add(f.dev_name, ptvb(0, 0), "")
            return "empty name"
        end
        item:append_text(" (empty)")
        return nil
    end
    if t == 0x00 then
        item:add(f.device_mode, value)
        return "mode " .. (device_modes[value:uint()] or tostring(value:uint()))
    elseif t == 0x01 then item:add(f.dev_name, value); return "name " .. value:string()
    elseif t == 0x02 then item:add(f.dev_mac, value)
    elseif t == 0x30 then
        item:add(f.ip_mode, value)
        return value:uint() ~= 0 and "DHCP" or "static address"
    elseif t == 0x31 then item:add(f.lan_ip, value); return "ip " .. tostring(value:ipv4())
    elseif t == 0x32 then item:add(f.lan_netmask, value)
    elseif t == 0x33 then item:add(f.lan_gateway, value)
    elseif t == 0x50 then
        if l > 0 then item:add(f.wl_ssid, value); return "ssid " .. value:string() end
        item:add(f.wl_ssid, ptvb(0, 0), "")
    elseif t == 0x51 then
        local text = l > 0 and bytes_text(value) or ""
        local list = item:add(f.wl_ch_list, l > 0 and value or ptvb(0, 0), text)
        for k = 0, l - 1 do list:add(f.wl_channel, value:range(k, 1)) end
    elseif t == 0x52 then item:add(f.wl_ext_ch, value)
    elseif t == 0x53 then item:add(f.wl_std_ch, value)
    elseif t == 0x54 then item:add(f.wl_wireless_mode, value)
    elseif t == 0x59 then item:add(f.wl_station_flag, value)
    elseif t == 0x60 then
        item:add(f.wl_security_mode, value)
        return "security " .. (security_modes[value:uint()] or tostring(value:uint()))
    elseif t == 0x61 then item:add(f.wl_auth_mode, value)
    elseif t == 0x62 then item:add(f.wl_wepkey_len, value)
    elseif t == 0x63 then if l > 0 then item:add(f.wl_wepkey, value) end
    elseif t == 0x67 then item:add(f.wl_wepkey_index, value)
    elseif t == 0x68 then item:add(f.wl_wpa_mode, value)
    elseif t == 0x69 then item:add(f.wl_wpa_cipher, value)
    elseif t == 0x6A then if l > 0 then item:add(f.wl_wpa_psk, value) end
    elseif t == 0x6B then item:add(f.wl_wps_pbc, ptvb(0, 0)); return "WPS push button"
    elseif t == 0x6C then
        -- A get-config reply carries the unit's PIN as a number; the PIN
        -- request and the station reply carry text. A debug log keeps
        -- PINs and keys out: they come as '*' bytes and show as such.
        if opcode == 3 and l == 4 and value:raw() ~= "****" then
            item:add(f.wl_wps_pin_number, value)
        elseif l > 0 then
            item:add(f.wl_wps_pin, value)
            return "WPS PIN " .. value:string()
        end
    elseif t == 0x90 then if l > 0 then item:add(f.auth_phrase, value) end
    elseif t == 0x91 then
        item:add(f.result, value)
        return "result " .. tostring(value:uint())
    elseif t == 0x92 then item:add(f.port, value); return "port " .. tostring(value:uint())
    elseif t == 0x93 then item:add(f.config_query, value)
    elseif t == 0x95 then
        item:add(f.connect_timeout, l > 0 and value or ptvb(0, 0))
        return "session ended by the unit"
    elseif t == 0x96 then
        item:add(f.wps_status, value)
        local s = value:uint()
        return string.format("WPS status %d %s", s, wps_status_names[s] or "Unknown")
    else
        item:add_proto_expert_info(e.unknown_tlv)
        if l > 0 then item:add(f.tlv_value, value) end
    end
    return nil
end

-- The TLV walk: a TLV whose length runs past the payload ends it, as in the
-- wizard; a single byte left over is ignored by the wizard.
local function dissect_tlvs(ptvb, tree, opcode)
    local len = ptvb:len()
    local off = 0
    local notes = {}
    while len - off >= 2 do
        local t = ptvb(off, 1):uint()
        local l = ptvb(off + 1, 1):uint()
        local name = tlv_names[t] or string.format("Unknown 0x%02X", t)
        if off + 2 + l > len then
            local item = labelled(tree, f.tlv, ptvb(off, len - off),
                                  string.format("%s (cut: %d of %d bytes)", name, len - off - 2, l))
            item:add(f.tlv_type, ptvb(off, 1))
            item:add(f.tlv_length, ptvb(off + 1, 1))
            item:add_proto_expert_info(e.tlv_cut, string.format("TLV runs past the end of the payload: %s says %d bytes, %d remain", name, l,
                                                                len - off - 2))
            return notes
        end
        local item = labelled(tree, f.tlv, ptvb(off, l + 2), name)
        item:add(f.tlv_type, ptvb(off, 1))
        item:add(f.tlv_length, ptvb(off + 1, 1))
        local value = l > 0 and ptvb(off + 2, l) or nil
        local note = add_value(t, ptvb, value, l, opcode, item)
        if note ~= nil then notes[#notes + 1] = note end
        off = off + 2 + l
    end
    if len - off == 1 then
        tree:add(f.tlv_value, ptvb(off, 1)):add_proto_expert_info(e.trailing)
    end
    return notes
end

-- Decimal text as the wizard reads it: leading blanks, an optional sign,
-- digits up to the first other character.
local function decimal_text(s)
    local k = 1
    while k <= #s and (s:byte(k) == 32 or (s:byte(k) >= 9 and s:byte(k) <= 13)) do k = k + 1 end
    local sign = 1
    if k <= #s and (s:byte(k) == 45 or s:byte(k) == 43) then
        if s:byte(k) == 45 then sign = -1 end
        k = k + 1
    end
    local v = 0
    while k <= #s and s:byte(k) >= 48 and s:byte(k) <= 57 do
        v = v * 10 + s:byte(k) - 48
        k = k + 1
    end
    return sign * v
end

local function dissect_survey(ptvb, tree)
    local len = ptvb:len()
    local count = 0
    local off = 0
    while len - off >= SURVEY_ENTRY_LEN do
        local entry = ptvb(off, SURVEY_ENTRY_LEN)
        local raw = entry:raw()
        local ssid = raw:sub(2, 33)
        local cut = ssid:find("\0", 1, true)
        if cut then ssid = ssid:sub(1, cut - 1) end
        local item = labelled(tree, f.survey_entry, entry, string.format("Survey entry %d: %s", count + 1, ssid))
        item:add(f.survey_flag0, ptvb(off, 1))
        item:add(f.survey_ssid, ptvb(off + 1, 32), ssid)
        item:add(f.survey_bssid, ptvb(off + 33, 6))
        -- Signal and channel travel as text; the value shown is the number
        -- the wizard reads from it (a negative one shows as its two's
        -- complement).
        item:add(f.survey_signal, ptvb(off + 39, 3), decimal_text(raw:sub(40, 42)) % 4294967296)
        item:add(f.survey_channel, ptvb(off + 42, 3), decimal_text(raw:sub(43, 45)) % 4294967296)
        item:add(f.survey_encryption, ptvb(off + 45, 1))
        item:add(f.survey_authentication, ptvb(off + 46, 1))
        item:add(f.survey_flag47, ptvb(off + 47, 1))
        item:add(f.survey_wps, ptvb(off + 48, 1))
        count = count + 1
        off = off + SURVEY_ENTRY_LEN
    end
    if len - off > 0 then
        tree:add(f.survey_rest, ptvb(off, len - off)):add_proto_expert_info(
            e.survey_short, string.format("Short survey entry: %d bytes left after %d entries (ignored by the wizard)", len - off, count))
    end
    return count
end

local function direction_of(pinfo, opcode)
    if opcode == 6 then return "Event" end
    if pinfo.src_port == CLIENT_PORT and pinfo.dst_port ~= CLIENT_PORT then return "Request" end
    if pinfo.dst_port == CLIENT_PORT and pinfo.src_port ~= CLIENT_PORT then return "Reply" end
    return nil
end

local function dissect(tvb, pinfo, tree)
    local total = tvb:len()
    pinfo.cols.protocol = "SWP"
    local root = tree:add(swp, tvb(), "Setup Wizard Protocol")
    if total < HEADER_LEN then
        root:add(f.magic, tvb(0, math.min(total, 8)))
        root:add_proto_expert_info(e.short, string.format("Datagram of %d bytes, shorter than the 18-byte header", total))
        pinfo.cols.info = "Malformed: datagram shorter than the header"
        return total
    end
    root:add(f.magic, tvb(0, 8))
    local version_item = root:add(f.version, tvb(8, 1))
    if tvb(8, 1):uint() ~= 2 then version_item:add_proto_expert_info(e.version) end
    root:add(f.mac, tvb(9, 6))
    local opcode = tvb(15, 1):uint()
    local opcode_item = root:add(f.opcode, tvb(15, 1))
    local length = tvb(16, 2):uint()
    local length_item = root:add(f.length, tvb(16, 2))
    if HEADER_LEN + length ~= total then
        length_item:add_proto_expert_info(e.total_length, string.format("Total length does not match: the header says %d + %d = %d bytes, "
                                                                            .. "the datagram has %d", HEADER_LEN,
                                                                        length, HEADER_LEN + length, total))
    end
    local name = opcode_names[opcode]
    if name == nil then
        opcode_item:add_proto_expert_info(e.opcode, string.format("Unknown opcode %d", opcode))
        name = string.format("Unknown opcode %d", opcode)
    end
    local direction = direction_of(pinfo, opcode)
    if direction ~= nil then root:add(f.direction, direction):set_generated() end
    local info = name .. (direction and direction ~= "Event" and (" " .. direction:lower()) or "")
    local available = math.min(length, total - HEADER_LEN)
    if available <= 0 then
        pinfo.cols.info = info
        return total
    end
    local raw_range = tvb(HEADER_LEN, available)
    local raw = raw_range:raw()
    local plain, label, why
    if opcode == 0 then
        -- Discovery replies travel in plain text.
        plain, label, why = raw, "none (discovery travels in plain text)", nil
    else
        plain, label, why = choose_key(pinfo, opcode, tvb(9, 6):raw(), raw)
    end
    if plain == nil then
        root:add(f.enciphered, raw_range):add_proto_expert_info(e.enciphered)
        pinfo.cols.info = info .. " [enciphered, key unknown]"
        return total
    end
    local key_item = root:add(f.key, label)
    key_item:set_generated()
    if why ~= nil then key_item:append_text(" (" .. why .. ")") end
    local ptvb
    if plain == raw then
        ptvb = raw_range:tvb()
    else
        ptvb = ByteArray.new(plain, true):tvb("Deciphered payload")
    end
    local payload_tree = root:add(f.payload, ptvb())
    local notes
    if opcode == 7 and direction ~= "Request" and ptvb:len() > 0 then
        local n = dissect_survey(ptvb, payload_tree)
        notes = { string.format("%d entr%s", n, n == 1 and "y" or "ies") }
    else
        notes = dissect_tlvs(ptvb, payload_tree, opcode)
    end
    if #notes > 0 then info = info .. ": " .. table.concat(notes, ", ") end
    pinfo.cols.info = info
    return total
end

function swp.dissector(tvb, pinfo, tree)
    return dissect(tvb, pinfo, tree)
end

local udp_port = DissectorTable.get("udp.port")
udp_port:add(UNIT_PORT, swp)
udp_port:add(CLIENT_PORT, swp)

-- On other ports (a session moved by the login reply's PORT TLV) the magic
-- finds the protocol.
local function heuristic(tvb, pinfo, tree)
    if tvb:len() < 9 or tvb(0, 8):string() ~= MAGIC then return false end
    dissect(tvb, pinfo, tree)
    return true
end
swp:register_heuristic("udp", heuristic)
