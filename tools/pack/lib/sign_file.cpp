/*
 * Signs a program in place by way of a second file: the inputs are checked, a package gets its
 * ending zero byte, osslsigncode writes a signed copy, and a rename puts that copy over the
 * original. Each failure throws PackError, and once the signer has run, the failure paths also
 * remove the temporary file.
 */
#include "pack/lib/sign_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "pack/lib/package_writer.h"
#include "pack/lib/run_program.h"

namespace {

bool Readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

}  // namespace

bool IsWindowsProgram(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char mz[2] = {};
  in.read(mz, 2);
  // A file that cannot be opened or is shorter than two bytes leaves the stream failed, so the
  // answer is false.
  return in && mz[0] == 'M' && mz[1] == 'Z';
}

void SignFile(const std::string& path, const SignOptions& options, bool package) {
  if (!Readable(options.certificate)) throw PackError(options.certificate + ": cannot read the certificate");
  if (!options.passwordFile.empty() && !Readable(options.passwordFile))
    throw PackError(options.passwordFile + ": cannot read the password file");
  // Kept for its mode, which the signed copy is given before it replaces the original.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw PackError(path + ": cannot read it to sign it");
  if (!IsWindowsProgram(path))
    throw PackError(path + ": only a Windows program can be signed (build it with --engine windows)");
  if (package) {
    // The settings end at a zero byte, before the signature.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekg(-1, std::ios::end);
    const int last = file.get();
    // A package that already ends in zero is left as it is, so a retry after a failed signing adds
    // no second byte.
    if (last != 0) {
      file.clear();
      // A file stream needs a seek between reading and writing.
      file.seekp(0, std::ios::end);
      file.put('\0');
    }
    if (!file) throw PackError(path + ": cannot write to it");
  }
  // The signed file is made beside the original and replaces it at the end.
  std::string temp = path + ".signing-XXXXXX";
  // mkstemp finds a free name; the empty file is removed again so that osslsigncode creates it.
  // The same folder means the same file system, which rename needs.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw PackError(path + ": cannot make a temporary file beside it");
  ::close(fd);
  ::unlink(temp.c_str());
  std::vector<std::string> argv = {"osslsigncode", "sign", "-pkcs12", options.certificate};
  std::string input;
  // The password file wins over the environment variable; with neither, no -readpass is passed.
  if (!options.passwordFile.empty()) {
    argv.insert(argv.end(), {"-readpass", options.passwordFile});
  } else if (const char* password = std::getenv(kSignPasswordVariable); password != nullptr) {
    // Through a pipe to its standard input.
    argv.insert(argv.end(), {"-readpass", "-"});
    input = password;
  }
  argv.insert(argv.end(), {"-h", "sha256", "-n", options.description, "-in", path, "-out", temp});
  const ProgramResult run = RunProgram(argv, input);
  if (run.exitCode != 0) {
    ::unlink(temp.c_str());
    // RunProgram's child exits with 127 when exec fails.
    if (run.exitCode == 127) throw PackError("cannot run osslsigncode (Debian package osslsigncode)");
    const std::string why = ReasonLine(run.output);
    throw PackError(path + ": osslsigncode could not sign it" + (why.empty() ? "" : ": " + why));
  }
  ::chmod(temp.c_str(), st.st_mode & 07777);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    throw PackError(path + ": cannot replace it with the signed file");
  }
}
