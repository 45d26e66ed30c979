#pragma once
// The durable file steps every journal of the terminal shares (punches, graded cases at the grading
// station, the check-in version): a line appended and forced to the disk (a new file's folder entry
// too), and the whole file replaced by the lines kept. They throw std::runtime_error when the disk
// refuses.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace th {

void appendDurably(const std::string& path, const std::string& line);
void rewriteDurably(const std::string& path, const std::vector<std::string>& lines);
// Makes the folder and those above it that are missing, each new one's entry flushed into its parent.
void makeFoldersDurably(const std::filesystem::path& dir);
// Called with every folder the durable steps flush (tests follow them); nullptr removes it.
void setFolderFlushHook(std::function<void(const std::string& folder)> hook);

}  // namespace th
