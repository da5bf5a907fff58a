// The two service requests: one GET carrying the program's User-Agent, with
// the body kept in memory or streamed into a file named by the answer. Both
// report failures as a stage text, ": " and the cause, and never end the
// process. The status code of the answer plays no part, and reading has no
// time limit, unless the environment asks for them (helpers/request_policy.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "mem/pages.h"

namespace helpers {

// The service base address: the build's origin followed by "/leet/search".
std::string ServiceBaseAddress();

// `text` escaped as a URL query component (letters, digits and "-_.~" stay,
// a blank becomes "+", every other byte "%XX").
std::string QueryEscape(std::string_view text);

// The address of a remote path: the base address, the endpoint word for the
// path's count of "/" (two or three; an empty word serves no path), and the
// path unchanged; the base address alone for any other count. Nothing when the
// path does not begin with "/".
std::optional<std::string> RemotePathAddress(std::string_view remotePath, std::string_view twoSlashWord,
                                             std::string_view threeSlashWord);

// The stage text of a failure while reading (or decoding) an answer.
inline constexpr std::string_view kResponseReadFailed = "response failed (read): ";
// The cause given when memory runs out.
inline constexpr std::string_view kOutOfMemory = "out of memory";

// Fetches `url` and returns the whole (decoded) body, whatever the status
// (the bytes in body.view()). The error: "request failed (setup|create): ..."
// or "response failed (read): ...".
base::Result<mem::GrowingBlock> MakeGetRequest(std::string_view url);

// Why a download failed, and where it was going.
struct SaveFailure {
  // The target path: set on file failures, empty when the failure came
  // before an answer arrived.
  std::string path;
  std::string message;  // request failed (...), save failed (create|write): ...
};

// Whether a download may draw its progress line (on a terminal only, never amid a trace).
enum class Progress { kOnTerminal, kNone };

// Fetches `url` with "Accept: application/octet-stream" and streams the body
// into localPath + "/" + the saved name, which is the path returned; a failed
// copy keeps the partial file.
base::Result<std::string, SaveFailure> MakeGetRequestAndSaveBinary(std::string_view url, std::string_view localPath,
                                                                   Progress progress = Progress::kOnTerminal);

// The name an answer announces: the capture of the leftmost match of
// filename="?([^"]+)"? in the Content-Disposition value, else the "filename"
// field's value, else empty.
std::string AnnouncedName(std::string_view contentDisposition, std::string_view filenameField);

// The file name to save under: the part after the last "/", or
// "default-filename" when that part is empty, "." or "..".
std::string SavedName(std::string_view announced);

}  // namespace helpers
