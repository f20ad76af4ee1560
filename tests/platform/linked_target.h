// The fixture every writer of the project is tested on: a file of mode 600 reached through a
// relative link from another folder. A write through the link must leave the link a link, give
// the file it names the new content, keep that file's mode, and leave no other name in either
// folder.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class LinkedTarget {
 public:
  // `file` gets `old` and mode 600 (its folder is made as needed); `link` (its folder made too)
  // becomes a relative link to it.
  LinkedTarget(std::string link, std::string file, const std::string& old = "the old content")
      : link_(std::move(link)), file_(std::move(file)), old_(old) {
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(file_).parent_path());
    fs::create_directories(fs::path(link_).parent_path());
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << old;
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    link_text_ = fs::path(file_).lexically_relative(fs::path(link_).parent_path()).string();
    fs::create_symlink(link_text_, link_);
    link_folder_ = Names(fs::path(link_).parent_path().string());
    file_folder_ = Names(fs::path(file_).parent_path().string());
  }

  const std::string& Link() const { return link_; }
  const std::string& File() const { return file_; }
  std::string Content() const {
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The write went through the link: the link is as it was, the file holds new content (not
  // the old) with mode 600, and both folders hold the names they held before.
  void ExpectWrittenThrough() const {
    namespace fs = std::filesystem;
    std::error_code ec;
    EXPECT_TRUE(fs::is_symlink(link_, ec)) << link_ << " is no link any more";
    EXPECT_EQ(fs::read_symlink(link_, ec).string(), link_text_);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file_, ec))) << file_;
    EXPECT_NE(Content(), old_) << file_ << " kept its old content";
    struct stat st{};
    EXPECT_EQ(::stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << file_;
    EXPECT_EQ(Names(fs::path(link_).parent_path().string()), link_folder_);
    EXPECT_EQ(Names(fs::path(file_).parent_path().string()), file_folder_);
  }

  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
      out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string link_;
  std::string file_;
  std::string old_;
  std::string link_text_;
  std::vector<std::string> link_folder_;
  std::vector<std::string> file_folder_;
};
