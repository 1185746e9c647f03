-- Wireshark dissector for the Brelvane terminal protocol: frames of F9 9F, a 16-byte little-endian
-- header, a body and a 4-byte check (the first bytes of MD5 over header, body and the key text).
-- Frames split across TCP segments and several frames in one segment are both handled; bytes that
-- are not a frame are shown as unrecognised, and the dissector looks for the next F9 9F as the
-- Brelvane tool does. For Wireshark 3.6 and later (Lua 5.2; later Lua versions work too).
--
-- Install: copy to ~/.local/lib/wireshark/plugins/ or run with -X lua_script:brelvane.lua.
-- Preferences: brelvane.tcp_port (default 9100), brelvane.key (the pre-shared key; when empty the
-- BRELVANE_KEY environment variable is used, so the key need not be on a command line), and
-- brelvane.empty_key (verify checks with the empty key when no key is set).
--
-- The key is hashed as the bytes Wireshark holds it in: UTF-8 for the preference (the variable's
-- bytes as they are). The window and the command-line tools hash the key in the encoding of their
-- locale (the ANSI code page on Windows), so a key with characters outside ASCII verifies here only
-- when they ran under UTF-8: a Chinese key typed under GBK (code page 936) has other bytes, another
-- key text, and every check of theirs shows as wrong here.

local MAX_TRUSTED_BODY = 64 * 1024 -- a longer length is not believed, as in the tool

---------------------------------------------------------------------------------------------------
-- 32-bit operations: bit32 in Lua 5.2, native operators (loaded as text) in later versions.
local bits = bit32 or load([[return {
    band = function(a, b) return a & b end, bor = function(a, b) return a | b end,
    bxor = function(a, b, c) return a ~ b ~ (c or 0) end, bnot = function(a) return ~a & 0xFFFFFFFF end,
    lrotate = function(a, n) return ((a << n) | (a >> (32 - n))) & 0xFFFFFFFF end }]])()
local band, bor, bxor, bnot, lrotate = bits.band, bits.bor, bits.bxor, bits.bnot, bits.lrotate

-- MD5 (RFC 1321) of a Lua string; returns the 16 digest bytes as a string.
local MD5_K = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
}
local MD5_S = { 7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21 }

local function le32(s, i)
    local a, b, c, d = s:byte(i, i + 3)
    return a + b * 0x100 + c * 0x10000 + d * 0x1000000
end

local function le32_bytes(v)
    return string.char(v % 256, math.floor(v / 0x100) % 256, math.floor(v / 0x10000) % 256,
        math.floor(v / 0x1000000) % 256)
end

local function md5(message)
    local bitLength = #message * 8
    message = message .. "\128" .. string.rep("\0", (55 - #message) % 64)
        .. le32_bytes(bitLength % 0x100000000) .. le32_bytes(math.floor(bitLength / 0x100000000))
    local h = { 0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476 }
    local x = {}
    for block = 1, #message, 64 do
        for i = 0, 15 do x[i] = le32(message, block + 4 * i) end
        local a, b, c, d = h[1], h[2], h[3], h[4]
        for i = 0, 63 do
            local f, g
            if i < 16 then f, g = bor(band(b, c), band(bnot(b), d)), i
            elseif i < 32 then f, g = bor(band(d, b), band(bnot(d), c)), (5 * i + 1) % 16
            elseif i < 48 then f, g = bxor(b, c, d), (3 * i + 5) % 16
            else f, g = bxor(c, bor(b, bnot(d))), (7 * i) % 16 end
            local s = MD5_S[4 * math.floor(i / 16) + i % 4 + 1]
            f = (f + a + MD5_K[i + 1] + x[g]) % 0x100000000
            a, d, c = d, c, b
            b = (b + lrotate(f, s)) % 0x100000000
        end
        h[1], h[2] = (h[1] + a) % 0x100000000, (h[2] + b) % 0x100000000
        h[3], h[4] = (h[3] + c) % 0x100000000, (h[4] + d) % 0x100000000
    end
    return le32_bytes(h[1]) .. le32_bytes(h[2]) .. le32_bytes(h[3]) .. le32_bytes(h[4])
end

-- The key text as the tool derives it: 32 zero bytes for an empty key, otherwise the upper-case
-- hex of the MD5 of the key's bytes (UTF-8, as Wireshark keeps preference text, where the tool
-- takes its locale's encoding: see the top of this file).
local function key_text(key)
    if key == "" then return string.rep("\0", 32) end
    return (md5(key):gsub(".", function(c) return string.format("%02X", c:byte()) end))
end

---------------------------------------------------------------------------------------------------
local brelvane = Proto("brelvane", "Brelvane terminal protocol")

local MESSAGE_NAMES = { [1] = "Login", [3] = "Heartbeat", [0x11] = "Position" }
local f = {
    type = ProtoField.uint16("brelvane.type", "Type", base.HEX, MESSAGE_NAMES),
    length = ProtoField.uint32("brelvane.length", "Body length", base.DEC),
    reserved = ProtoField.uint32("brelvane.reserved", "Reserved", base.HEX),
    param = ProtoField.uint32("brelvane.param", "Parameter", base.HEX),
    body = ProtoField.bytes("brelvane.body", "Body"),
    check = ProtoField.uint32("brelvane.check", "Check", base.HEX),
    check_ok = ProtoField.bool("brelvane.check_ok", "Check right for the key"),
    imei = ProtoField.int64("brelvane.imei", "IMEI", base.DEC),
    status = ProtoField.uint16("brelvane.status", "Heartbeat status", base.HEX),
    time = ProtoField.uint32("brelvane.time", "Time (seconds since 1970, low 32 bits)", base.DEC),
    lon = ProtoField.double("brelvane.lon", "Longitude (degrees)"),
    lat = ProtoField.double("brelvane.lat", "Latitude (degrees)"),
    unrecognised = ProtoField.bytes("brelvane.unrecognised", "Unrecognised bytes"),
}
brelvane.fields = f

local expert_wrong_check = ProtoExpert.new("brelvane.check_wrong", "Wrong check",
    expert.group.CHECKSUM, expert.severity.WARN)
local expert_unrecognised = ProtoExpert.new("brelvane.unrecognised.expert",
    "Bytes that are not a frame", expert.group.MALFORMED, expert.severity.WARN)
brelvane.experts = { expert_wrong_check, expert_unrecognised }

brelvane.prefs.tcp_port = Pref.uint("TCP port", 9100, "The server's TCP port")
brelvane.prefs.key = Pref.string("Pre-shared key", "",
    "Key to verify checks with; when empty, the BRELVANE_KEY environment variable if set. "
        .. "Hashed as its UTF-8 bytes: the Brelvane window and tools hash it in their locale's "
        .. "encoding, so a key with Chinese characters used under GBK (code page 936) has other "
        .. "bytes there, and its checks show as wrong here")
brelvane.prefs.empty_key = Pref.bool("Verify with the empty key", false,
    "When no key is set, verify checks with the empty key (32 zero bytes)")

-- The key text in use, or nil when checks are not verified.
local current_key_text = nil
local registered_port = nil

local function apply_prefs()
    local key = brelvane.prefs.key
    if key == "" then key = os.getenv("BRELVANE_KEY") or "" end
    if key ~= "" or brelvane.prefs.empty_key then
        current_key_text = key_text(key)
    else
        current_key_text = nil
    end
    local tcp_port = DissectorTable.get("tcp.port")
    if registered_port ~= brelvane.prefs.tcp_port then
        if registered_port then tcp_port:remove(registered_port, brelvane) end
        registered_port = brelvane.prefs.tcp_port
        tcp_port:add(registered_port, brelvane)
    end
end
brelvane.prefs_changed = apply_prefs
brelvane.init = apply_prefs

---------------------------------------------------------------------------------------------------
-- One whole frame at offset with body length n; returns a word for the Info column.
local function dissect_frame(tvb, offset, n, tree)
    local total = 20 + n
    local t = tree:add(brelvane, tvb(offset, total))
    local msg_type = tvb(offset + 2, 2):le_uint()
    t:add_le(f.type, tvb(offset + 2, 2))
    t:add_le(f.length, tvb(offset + 4, 4))
    t:add_le(f.reserved, tvb(offset + 8, 4))
    t:add_le(f.param, tvb(offset + 12, 4))
    local body = offset + 16
    if n > 0 then t:add(f.body, tvb(body, n)) end
    if msg_type == 1 and n >= 8 then
        t:add_le(f.imei, tvb(body, 8))
    elseif msg_type == 3 and n >= 2 then
        t:add_le(f.status, tvb(body, 2))
    elseif msg_type == 0x11 and n >= 18 then
        local seconds = tvb(body, 4):le_uint()
        t:add_le(f.time, tvb(body, 4)):append_text(os.date("! (%Y-%m-%d %H:%M:%S UTC)", seconds))
        t:add(f.lon, tvb(body + 4, 4), tvb(body + 4, 4):le_int() / 1e6)
        t:add(f.lat, tvb(body + 8, 4), tvb(body + 8, 4):le_int() / 1e6)
    end
    -- The check is read big-endian, so it shows as "%08X" in wire order, as the tool shows it.
    local check_item = t:add(f.check, tvb(offset + total - 4, 4))
    local word = MESSAGE_NAMES[msg_type] or string.format("Type 0x%02X", msg_type)
    if current_key_text then
        local expected = md5(tvb(offset, 16 + n):bytes():raw() .. current_key_text):sub(1, 4)
        local ok = expected == tvb(offset + total - 4, 4):bytes():raw()
        t:add(f.check_ok, tvb(offset + total - 4, 4), ok)
        if not ok then
            local shown = string.format("%02X%02X%02X%02X", expected:byte(1, 4))
            check_item:add_proto_expert_info(expert_wrong_check, "Wrong check, expected " .. shown)
            word = word .. " (wrong check)"
        end
    end
    t:append_text(", " .. word)
    return word
end

-- Where a frame could next start at or after from: an F9 9F, or a last byte F9 that the next
-- segment may complete.
local function next_possible_start(tvb, from, len)
    for i = from, len - 1 do
        if tvb(i, 1):uint() == 0xF9 and (i + 1 == len or tvb(i + 1, 1):uint() == 0x9F) then
            return i
        end
    end
    return len
end

function brelvane.dissector(tvb, pinfo, tree)
    local len = tvb:len()
    local offset = 0
    local words = {}
    while offset < len do
        local rest = len - offset
        local unrecognised = true
        if tvb(offset, 1):uint() == 0xF9 and (rest == 1 or tvb(offset + 1, 1):uint() == 0x9F) then
            if rest < 8 then
                pinfo.desegment_offset = offset
                pinfo.desegment_len = DESEGMENT_ONE_MORE_SEGMENT
                break
            end
            local n = tvb(offset + 4, 4):le_uint()
            if n <= MAX_TRUSTED_BODY then
                if rest < 20 + n then
                    pinfo.desegment_offset = offset
                    pinfo.desegment_len = 20 + n - rest
                    break
                end
                words[#words + 1] = dissect_frame(tvb, offset, n, tree)
                offset = offset + 20 + n
                unrecognised = false
            end
        end
        if unrecognised then
            local next = next_possible_start(tvb, offset + 1, len)
            local item = tree:add(brelvane, tvb(offset, next - offset))
            item:append_text(string.format(", %d unrecognised bytes", next - offset))
            item:add(f.unrecognised, tvb(offset, next - offset))
            item:add_proto_expert_info(expert_unrecognised)
            words[#words + 1] = "Unrecognised"
            offset = next
        end
    end
    if #words > 0 then
        pinfo.cols.protocol = "Brelvane"
        pinfo.cols.info = table.concat(words, ", ")
    end
    return len
end

apply_prefs()
