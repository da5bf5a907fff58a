#include <csignal>
#include <exception>
#include <new>
#include <string>

#include "commands/root.h"
#include "helpers/log.h"
#include "os/exit.h"
#include "os/standard_descriptors.h"

int main(int argc, char** argv) {
  // A closed standard descriptor would become the next file opened (the
  // trace's, a download's), and the envelope or the fatal line would land in it.
  if (auto error = os::OpenClosedStandardDescriptors()) helpers::Fatalln(*error);
  // Beyond a file-size limit a write fails with EFBIG and is reported like
  // any failed write, instead of the signal ending the process unannounced.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    commands::Execute(argc, argv);
  } catch (const std::bad_alloc&) {
    // The steps that can run out of memory report it in their own words;
    // this is the last resort for the others.
    helpers::Fatalln("out of memory");
  } catch (const std::exception& error) {
    helpers::Fatalln(std::string("unexpected failure: ") + error.what());
  } catch (...) {
    helpers::Fatalln("unexpected failure");
  }
  // The output is written: the tree and the registry need no tearing down.
  os::Exit(0);
}
