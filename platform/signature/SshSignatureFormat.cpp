/*
 * Converts SSH signatures between armored text, the raw SSHSIG blob and its parsed fields.
 * DearmorSshSignature and ArmorSshSignature pair up on the text layer, ParseSshSignatureBlob and
 * EncodeSshSignatureBlob on the binary layer, and reading a signature runs dearmor and then parse.
 */
#include "platform/signature/SshSignatureFormat.h"

#include "platform/signature/Base64.h"
#include "platform/signature/SshWire.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tovrin::signature {
namespace {

// Base64 characters per line when armoring.
constexpr std::size_t kArmorLineLength = 70;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// One static error shared by every truncation or field-parse failure.
const Error& Damaged() {
    static const Error error{"the SSH signature is damaged: it is truncated or its fields do not parse"};
    return error;
}

}  // namespace

Result<std::vector<std::uint8_t>> DearmorSshSignature(std::string_view armored) {
    // The size limit applies to the untrimmed input, before any other work.
    if (armored.size() > kMaxArmoredSignatureBytes)
        return Error{"not an SSH signature: it is larger than " + std::to_string(kMaxArmoredSignatureBytes) +
                     " bytes"};
    // Surrounding whitespace is ignored, but the begin marker must then end its own line, with LF
    // or CRLF.
    std::string_view text = Trimmed(armored);
    if (!text.starts_with(kArmorBegin))
        return Error{"not an SSH signature: it does not start with " + std::string(kArmorBegin)};
    text.remove_prefix(kArmorBegin.size());
    if (!text.starts_with('\n') && !text.starts_with("\r\n"))
        return Error{"not an SSH signature: " + std::string(kArmorBegin) + " is not a line of its own"};
    const std::size_t end = text.find(kArmorEnd);
    if (end == std::string_view::npos)
        return Error{"the SSH signature is truncated: its " + std::string(kArmorEnd) + " line is missing"};
    // Nothing may follow the end marker once trailing whitespace is trimmed, e.g. a second
    // signature appended after it.
    if (end + kArmorEnd.size() != text.size())
        return Error{"the SSH signature has text after its " + std::string(kArmorEnd) + " line"};
    std::string digits;
    // Only line breaks are dropped between the markers; any other character goes to the base64
    // decoder as it stands.
    for (char c : text.substr(0, end)) {
        if (c != '\n' && c != '\r') digits.push_back(c);
    }
    std::optional<std::vector<std::uint8_t>> blob = base64::Decode(digits);
    if (!blob) return Error{"the SSH signature is damaged: its base64 text is not valid"};
    return std::move(*blob);
}

Result<SshSignatureBlob> ParseSshSignatureBlob(std::span<const std::uint8_t> blob) {
    wire::Reader reader(blob);
    std::span<const std::uint8_t> magic, bytes;
    // The magic is raw bytes at the start, not a length-prefixed string.
    if (!reader.Bytes(kSshsigMagic.size(), magic) ||
        !std::equal(magic.begin(), magic.end(), kSshsigMagic.begin(), kSshsigMagic.end()))
        return Error{"not an SSH signature: its data does not start with " + std::string(kSshsigMagic)};
    SshSignatureBlob parsed;
    if (!reader.Uint32(parsed.version)) return Damaged();
    if (parsed.version != kSshsigVersion)
        return Error{"SSH signature version " + std::to_string(parsed.version) + " is not supported (only " +
                     std::to_string(kSshsigVersion) + ")"};
    if (!reader.String(bytes)) return Damaged();
    parsed.publicKey.assign(bytes.begin(), bytes.end());
    // Namespace and hash algorithm are read as text; the reserved field and signature are kept as
    // raw bytes.
    if (!reader.Text(parsed.nameSpace) || !reader.String(bytes)) return Damaged();
    parsed.reserved.assign(bytes.begin(), bytes.end());
    if (!reader.Text(parsed.hashAlgorithm) || !reader.String(bytes)) return Damaged();
    parsed.signature.assign(bytes.begin(), bytes.end());
    // Trailing bytes after the signature field are refused.
    if (!reader.AtEnd()) return Error{"the SSH signature is damaged: it has bytes after its signature"};
    return parsed;
}

// Writes the fields in the same order ParseSshSignatureBlob reads them, starting with the raw
// magic.
std::vector<std::uint8_t> EncodeSshSignatureBlob(const SshSignatureBlob& blob) {
    std::vector<std::uint8_t> out(kSshsigMagic.begin(), kSshsigMagic.end());
    wire::AppendUint32(out, blob.version);
    wire::AppendString(out, blob.publicKey);
    wire::AppendString(out, blob.nameSpace);
    wire::AppendString(out, blob.reserved);
    wire::AppendString(out, blob.hashAlgorithm);
    wire::AppendString(out, blob.signature);
    return out;
}

// E.g. 150 base64 characters become lines of 70, 70 and 10, each ending in a newline, between the
// begin and end markers.
std::string ArmorSshSignature(std::span<const std::uint8_t> blob) {
    const std::string digits = base64::Encode(blob);
    std::string out(kArmorBegin);
    out.push_back('\n');
    for (std::size_t at = 0; at < digits.size(); at += kArmorLineLength) {
        out.append(digits, at, kArmorLineLength);
        out.push_back('\n');
    }
    out.append(kArmorEnd);
    out.push_back('\n');
    return out;
}

}  // namespace tovrin::signature
