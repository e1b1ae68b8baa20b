#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tavimo::test {

// The .NET peer program (peer/nrbf_peer.cs run by mono), built once with the tests. No value
// where mono is not installed; tests then skip.
bool PeerAvailable();

// The folder of files the peer wrote with the platform's serializer, written once per test run.
const std::filesystem::path& PeerWrittenFiles();

// Has the peer read every sample file in `folder` and compare it with its own sample values;
// returns file name -> "OK" or the peer's reason for failing.
std::map<std::string, std::string> PeerCheck(const std::filesystem::path& folder);

} // namespace tavimo::test
