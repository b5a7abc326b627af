// Save Image's file on Windows: a PNG that decodes to the picture, written
// completely or not at all whatever step of the write fails.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <wincodec.h>

#include <cstdint>
#include <string>

#include "fault_env.h"
#include "png_file_win32.h"
#include "process_runner_win32.h"
#include "test_files.h"

namespace t310 {
namespace {

using test::CountingEnv;
using test::IoOp;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using win32::BgrPixels;

// A picture of three colours, each pixel telling where it is.
BgrPixels TestPicture(int width, int height) {
  BgrPixels picture{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t colour =
          x < width / 2 ? 0xFF0000 : (y < height / 2 ? 0x00FF00 : 0x0000FF);
      picture.pixels.push_back(colour);
    }
  }
  return picture;
}

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// The picture in a PNG file as WIC decodes it: its size and its pixels as
// 0x00RRGGBB; an empty picture when it does not decode.
BgrPixels Decoded(const std::string& path) {
  BgrPixels picture;
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  UINT width = 0;
  UINT height = 0;
  if (SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateDecoderFromFilename(test::Wide(path).c_str(), nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&width, &height)) &&
      SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone,
                                      nullptr, 0, WICBitmapPaletteTypeCustom))) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    if (SUCCEEDED(converter->CopyPixels(nullptr, width * 4, width * height * 4,
                                        reinterpret_cast<BYTE*>(pixels.data())))) {
      picture.width = static_cast<int>(width);
      picture.height = static_cast<int>(height);
      for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
      picture.pixels = std::move(pixels);
    }
  }
  for (IUnknown* object : std::initializer_list<IUnknown*>{converter, frame, decoder, factory}) {
    if (object != nullptr) object->Release();
  }
  return picture;
}

class PngFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override { ::CoUninitialize(); }
  TempDir dir;
};

TEST_F(PngFileTest, AWrittenFileDecodesToThePicture) {
  const BgrPixels picture = TestPicture(37, 21);
  const win32::SaveOutcome outcome = win32::SavePng(picture, dir / "plots.png");
  ASSERT_TRUE(outcome.ok) << outcome.why;
  EXPECT_EQ(dir.Names(), std::set<std::string>{"plots.png"});

  // The signature and the header chunk's size, read by hand.
  const std::string bytes = ReadFile(dir / "plots.png");
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  EXPECT_EQ(BigEndian32(bytes, 16), 37u);
  EXPECT_EQ(BigEndian32(bytes, 20), 21u);

  const BgrPixels decoded = Decoded(dir / "plots.png");
  EXPECT_EQ(decoded.width, 37);
  EXPECT_EQ(decoded.height, 21);
  EXPECT_EQ(decoded.pixels, picture.pixels);
}

TEST_F(PngFileTest, ANewPictureReplacesTheOldFileWhole) {
  WriteFile(dir / "plots.png", "an older picture");
  ASSERT_TRUE(win32::SavePng(TestPicture(8, 4), dir / "plots.png").ok);
  EXPECT_EQ(Decoded(dir / "plots.png").width, 8);
  EXPECT_EQ(dir.Names(), std::set<std::string>{"plots.png"});
}

TEST_F(PngFileTest, AFolderThatIsNotThereIsAFailureThatLeavesNothing) {
  const win32::SaveOutcome outcome = win32::SavePng(TestPicture(4, 4), dir / "gone\\plots.png");
  EXPECT_FALSE(outcome.ok);
  EXPECT_FALSE(outcome.why.empty());
  EXPECT_TRUE(dir.Names().empty());
}

TEST_F(PngFileTest, AReadOnlyFileIsRefusedAndKept) {
  WriteFile(dir / "plots.png", "kept");
  ASSERT_TRUE(::SetFileAttributesW(test::Wide(dir / "plots.png").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(win32::SavePng(TestPicture(4, 4), dir / "plots.png").ok);
  EXPECT_EQ(ReadFile(dir / "plots.png"), "kept");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"plots.png"});
  ::SetFileAttributesW(test::Wide(dir / "plots.png").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Each step of the write failed in turn: the old file stays as it was, or
// the new one is complete; no temporary file is ever left, and a failure is
// never reported as success.
TEST_F(PngFileTest, EveryFailingStepLeavesTheOldFileOrTheWholeNewOne) {
  const BgrPixels picture = TestPicture(16, 9);
  CountingEnv counting(16);
  ASSERT_TRUE(win32::SavePng(picture, dir / "whole.png", &counting).ok);
  const std::string whole = ReadFile(dir / "whole.png");
  const int points = static_cast<int>(counting.points().size());
  ASSERT_GE(points, 5);  // open folder, create, append, sync, close, replace...

  for (int point = 1; point <= points; ++point) {
    SCOPED_TRACE("failing " + std::string(test::IoOpName(counting.points()[point - 1].op)));
    TempDir folder;
    WriteFile(folder / "plots.png", "old");
    CountingEnv failing(16);
    failing.FailAt(point, ERROR_WRITE_FAULT);
    const win32::SaveOutcome outcome = win32::SavePng(picture, folder / "plots.png", &failing);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(folder.Names(), std::set<std::string>{"plots.png"});
    const std::string now = ReadFile(folder / "plots.png");
    EXPECT_TRUE(now == "old" || now == whole);
    // Only a failure after the move leaves the new file.
    EXPECT_EQ(now == whole, counting.points()[point - 1].op == IoOp::SyncFolder);
  }
}

}  // namespace
}  // namespace t310
