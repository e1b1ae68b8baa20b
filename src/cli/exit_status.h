#pragma once

namespace tavimo::cli {

// The exit statuses of `tavimo`; the README lists them for users and scripts.
inline constexpr int kExitOk = 0;
// The run was refused or failed: start-up, unreadable or unwritable files and folders, input the
// command cannot use (a word the dictionary lacks, a recording that is not a readable audio file).
inline constexpr int kExitFailed = 1;
// The command line itself is wrong: an unknown command or option, a missing or malformed value.
inline constexpr int kExitUsage = 2;
// `practise`: the voice session ran and did not give a judgement (the server failed or could not be
// reached, the recording was too long, no speech was heard).
inline constexpr int kExitSessionFailed = 2;

} // namespace tavimo::cli
