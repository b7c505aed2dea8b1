#include "Base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace codec {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr std::uint8_t kNotInAlphabet = 0xff;

constexpr std::array<std::uint8_t, 256> MakeSextets() {
  std::array<std::uint8_t, 256> sextets{};
  sextets.fill(kNotInAlphabet);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    sextets[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return sextets;
}

constexpr auto kSextets = MakeSextets();

bool IsInAlphabet(char ch) { return kSextets[static_cast<unsigned char>(ch)] != kNotInAlphabet; }

}  // namespace

std::string Base64::Encode(std::string_view bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      group = (group << 8) | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    // n bytes fill n + 1 characters; the rest of the four are padding.
    for (std::size_t k = 0; k < 4; ++k) {
      text.push_back(k <= count ? kAlphabet[(group >> (18 - 6 * k)) & 0x3fu] : kPad);
    }
  }
  return text;
}

std::optional<std::string> Base64::Decode(std::string_view text) {
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == kPad) {
    ++padding;
  }
  const std::string_view characters = text.substr(0, text.size() - padding);
  for (const char ch : characters) {
    if (!IsInAlphabet(ch)) {
      return std::nullopt;
    }
  }
  return DecodePrefix(characters);
}

std::string Base64::DecodePrefix(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int bitCount = 0;
  for (const char ch : text) {
    const std::uint8_t sextet = kSextets[static_cast<unsigned char>(ch)];
    if (sextet == kNotInAlphabet) {
      break;
    }
    bits = (bits << 6) | sextet;
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      bytes.push_back(static_cast<char>((bits >> bitCount) & 0xffu));
    }
  }
  return bytes;
}

}  // namespace codec
