/*
 * Writes ID3v2 tags into an MP3 that already exists with TagLib, adds user text frames to an ID3v2
 * tag it already has, and reads a cover picture file from disk. WriteId3v2 sets each text frame,
 * the comment and the picture by first removing the old frames and then adding only the values
 * that are not empty, then sets the TXXX frames. AddUserTexts only adds to a tag the file already
 * has, and it always keeps ID3v1. Both save through SaveId3v2 as ID3v2.4.
 */
#include "cli/id3v2_writer.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "fileio/open.h"

namespace velmora::cli {

namespace {

// 16u << 20 is 16 MiB, the largest cover ReadPictureFile accepts.
constexpr std::size_t kMostPictureBytes = 16u << 20;

TagLib::String Utf8(const std::string& text) { return TagLib::String(text, TagLib::String::UTF8); }

void SetTextFrame(TagLib::ID3v2::Tag& tag, const char* id, const std::string& value) {
  // Removing first means an empty value clears the frame rather than leaving the old text in
  // place.
  tag.removeFrames(id);
  if (value.empty()) return;
  auto frame = std::make_unique<TagLib::ID3v2::TextIdentificationFrame>(TagLib::ByteVector(id, 4),
                                                                        TagLib::String::UTF8);
  frame->setText(Utf8(value));
  tag.addFrame(frame.release());
}

// One TXXX frame per description: a new value replaces the old one.
void SetUserText(TagLib::ID3v2::Tag& tag, const std::string& description, const std::string& value) {
  // find returns one frame at a time, so the loop repeats until no frame with this description is
  // left, including duplicates from the input.
  while (TagLib::ID3v2::UserTextIdentificationFrame* old =
             TagLib::ID3v2::UserTextIdentificationFrame::find(&tag, Utf8(description)))
    tag.removeFrame(old);
  auto user = std::make_unique<TagLib::ID3v2::UserTextIdentificationFrame>(TagLib::String::UTF8);
  user->setDescription(Utf8(description));
  user->setText(Utf8(value));
  tag.addFrame(user.release());
}

bool SaveId3v2(TagLib::MPEG::File& file, bool keepId3v1) {
  // StripNone leaves the ID3v1 tag that the conversion appended; StripOthers drops every tag but
  // the ID3v2 one. DoNotDuplicate keeps the ID3v2 values from being copied into other tags.
  return file.save(TagLib::MPEG::File::ID3v2, keepId3v1 ? TagLib::File::StripNone : TagLib::File::StripOthers,
                   TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
}

}  // namespace

std::string WriteId3v2(const std::string& mp3Path, const Id3v2Content& content, bool keepId3v1) {
  // false skips reading audio properties, because only the tags are touched.
  TagLib::MPEG::File file(mp3Path.c_str(), false);
  if (!file.isValid() || file.readOnly()) return "cannot open the MP3 to write its ID3v2 tag";
  // true creates an empty ID3v2 tag when the file has none, so the pointer is not null here.
  TagLib::ID3v2::Tag& tag = *file.ID3v2Tag(true);
  SetTextFrame(tag, "TIT2", content.title);
  SetTextFrame(tag, "TPE1", content.artist);
  SetTextFrame(tag, "TALB", content.album);
  SetTextFrame(tag, "TDRC", content.year);
  SetTextFrame(tag, "TCON", content.genre);
  SetTextFrame(tag, "TRCK", content.track);
  SetTextFrame(tag, "TPOS", content.disc);
  SetTextFrame(tag, "TPE2", content.albumArtist);
  SetTextFrame(tag, "TCOM", content.composer);

  tag.removeFrames("COMM");
  if (!content.comment.empty()) {
    auto comment = std::make_unique<TagLib::ID3v2::CommentsFrame>(TagLib::String::UTF8);
    comment->setLanguage("eng");
    comment->setText(Utf8(content.comment));
    tag.addFrame(comment.release());
  }

  tag.removeFrames("APIC");
  if (!content.cover.data.empty()) {
    auto picture = std::make_unique<TagLib::ID3v2::AttachedPictureFrame>();
    picture->setTextEncoding(TagLib::String::UTF8);
    picture->setMimeType(Utf8(content.cover.mimeType));
    picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    picture->setPicture(TagLib::ByteVector(content.cover.data.data(),
                                           static_cast<unsigned>(content.cover.data.size())));
    tag.addFrame(picture.release());
  }

  for (const auto& [description, value] : content.userTexts) SetUserText(tag, description, value);
  return SaveId3v2(file, keepId3v1) ? std::string() : "cannot write the ID3v2 tag into the MP3";
}

std::string AddUserTexts(const std::string& mp3Path, const std::vector<std::pair<std::string, std::string>>& texts) {
  TagLib::MPEG::File file(mp3Path.c_str(), false);
  if (!file.isValid() || file.readOnly()) return "cannot open the MP3 to add to its ID3v2 tag";
  // false creates nothing, so a file without an ID3v2 tag yields null and is refused.
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(false);
  if (!tag) return "the MP3 has no ID3v2 tag to add to";
  for (const auto& [description, value] : texts) SetUserText(*tag, description, value);
  return SaveId3v2(file, true) ? std::string() : "cannot write the ID3v2 tag into the MP3";
}

std::string ReadPictureFile(const std::string& path, InputPicture* picture) {
  const fileio::UniqueFd fd = fileio::OpenRegularFd(path);
  if (!fd) return "cannot read the cover picture " + path + ": " + std::strerror(errno);
  std::string data;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    // A read interrupted by a signal is retried rather than treated as an error.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return "cannot read the cover picture " + path + ": " + std::strerror(errno);
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
    // Checked after each 64 KiB chunk: exactly 16 MiB passes, while 16 MiB plus one byte is
    // refused.
    if (data.size() > kMostPictureBytes) return "the cover picture " + path + " is larger than 16 MiB";
  }
  static const std::string kJpeg("\xFF\xD8\xFF", 3);
  static const std::string kPng("\x89PNG\r\n\x1A\n", 8);
  // Data shorter than the signature compares unequal, so an empty file falls through to the
  // refusal.
  if (data.compare(0, kJpeg.size(), kJpeg) == 0) {
    picture->mimeType = "image/jpeg";
  } else if (data.compare(0, kPng.size(), kPng) == 0) {
    picture->mimeType = "image/png";
  } else {
    return "the cover picture " + path + " is neither a JPEG nor a PNG image";
  }
  // The picture is only filled once the type is known, so on any error the caller's picture keeps
  // its data.
  picture->data = std::move(data);
  return {};
}

}  // namespace velmora::cli
