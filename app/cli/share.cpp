/*
 * Splits a plan by source folder. Bytes are summed per parent folder, folders go largest first to
 * the share with the fewest bytes so far, and each share's jobs are then taken in plan order. Only
 * sizes and first positions decide the result, not the path of the root.
 */
#include "cli/share.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <system_error>

namespace velmora::cli {

namespace fs = std::filesystem;

namespace {

struct Folder {
  std::size_t firstJob = 0;  // where the folder first appears in the plan
  std::uintmax_t bytes = 0;
  int share = 0;
};

}  // namespace

std::vector<PlannedJob> JobsOfShare(std::vector<PlannedJob> jobs, const Shard& shard) {
  std::map<fs::path, Folder> folders;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    // try_emplace keeps the index of a folder's first job; a source whose size cannot be read adds
    // nothing.
    const auto [it, inserted] = folders.try_emplace(jobs[i].source.parent_path(), Folder{i, 0, 0});
    std::error_code error;
    const std::uintmax_t size = fs::file_size(jobs[i].source, error);
    if (!error) it->second.bytes += size;
  }

  std::vector<Folder*> largestFirst;
  for (auto& [path, folder] : folders) largestFirst.push_back(&folder);
  std::sort(largestFirst.begin(), largestFirst.end(), [](const Folder* a, const Folder* b) {
    return a->bytes != b->bytes ? a->bytes > b->bytes : a->firstJob < b->firstJob;
  });
  std::vector<std::uintmax_t> load(static_cast<std::size_t>(shard.count), 0);
  for (Folder* folder : largestFirst) {
    const auto lightest = std::min_element(load.begin(), load.end());
    // min_element returns the first of equal loads, so ties go to the lower share; shares count
    // from 1.
    folder->share = static_cast<int>(lightest - load.begin()) + 1;
    *lightest += folder->bytes;
  }

  std::vector<PlannedJob> mine;
  for (PlannedJob& job : jobs)
    if (folders.at(job.source.parent_path()).share == shard.index) mine.push_back(std::move(job));
  return mine;
}

}  // namespace velmora::cli
