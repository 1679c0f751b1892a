// Putting a finished MP3 at its target by a policy for a file that is already there:
// replace it, keep it (the new MP3 is not placed), or place the new one under the next
// free numbered name ("name (2).mp3", "name (3).mp3", ...). Never onto the source.
#pragma once

#include <filesystem>
#include <string>

namespace velmora {

enum class TargetPolicy { Replace, Keep, Number };

enum class PlacementOutcome { Placed, Kept, Failed };

struct Placement {
  PlacementOutcome outcome = PlacementOutcome::Failed;
  std::string target;  // where the MP3 went (another name under Number)
  std::string reason;  // Kept and Failed: why, in plain English
};

// Moves `finished` to `target` by `policy`; `finished` stays where it was unless placed.
// A target that is `source` itself is refused whatever the policy.
Placement PlaceFinishedFile(const std::string& finished, const std::string& target, TargetPolicy policy,
                            const std::string& source);

// Claims the name the policy gives a new file at `target` by creating it, empty, where no
// file is (Keep: `target` or nothing; Number: the first free numbered name); empty with
// errno set when no name could be claimed (EEXIST: Keep found a file there). Replace
// claims nothing and answers `target`.
std::string ClaimTargetName(const std::string& target, TargetPolicy policy);

// "name (k).mp3" for "name.mp3": the numbered names the Number policy tries.
std::filesystem::path NumberedName(const std::filesystem::path& target, int k);

}  // namespace velmora
