// emberwatch-sign-update --key KEY.pem --cert CERT.pem IN OUT
// Writes OUT: the executable IN followed by its detached CMS signature by the
// key and certificate, in the update file layout the program checks.
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "CodeSignature.h"
#include "ElfImage.h"
#include "SignedImage.h"

namespace {

struct Arguments {
  std::string key, certificate, input, output;
};

std::optional<Arguments> Parse(int argc, char** argv) {
  if (argc != 7 || std::string(argv[1]) != "--key" || std::string(argv[3]) != "--cert") {
    return std::nullopt;
  }
  return Arguments{argv[2], argv[4], argv[5], argv[6]};
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return in.bad() ? std::nullopt : std::optional(std::move(bytes));
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return out.good();
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> arguments = Parse(argc, argv);
  if (!arguments) {
    std::cerr << "usage: emberwatch-sign-update --key KEY.pem --cert CERT.pem IN OUT\n";
    return 2;
  }
  const std::optional<std::string> image = ReadFile(arguments->input);
  std::string error;
  if (!image || !os::IsCompleteElfExecutable(*image, error)) {
    std::cerr << arguments->input << ": " << (image ? error : "cannot read") << "\n";
    return 1;
  }
  if (os::HasSignatureTrailer(*image)) {
    std::cerr << arguments->input << ": already signed\n";
    return 1;
  }
  const std::optional<std::string> signature = os::SignImage(*image, arguments->key, arguments->certificate, error);
  if (!signature) {
    std::cerr << error << "\n";
    return 1;
  }
  if (!WriteFile(arguments->output, os::AppendSignature(*image, *signature))) {
    std::cerr << arguments->output << ": cannot write\n";
    return 1;
  }
  return 0;
}
