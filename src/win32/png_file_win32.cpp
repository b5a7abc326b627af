/*
 * Turns a picture held in memory into PNG bytes with the Windows Imaging Component and writes them
 * to disk. SavePng() has EncodePng() build the complete file in a memory stream first, so a failed
 * encoding never touches the disk. EncodeTo() does the work on that stream, and small owner types
 * release the COM interfaces and COM itself on every return path.
 */
#include "png_file_win32.h"

#include <objidl.h>
#include <wincodec.h>

#include <cstring>
#include <memory>

#include "messages.h"
#include "output_file.h"

namespace t310::win32 {
namespace {

// Releases a COM interface when it goes.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p_ != nullptr) p_->Release();
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  T** out() { return &p_; }
  void** void_out() { return reinterpret_cast<void**>(&p_); }

 private:
  T* p_ = nullptr;
};

// COM for this thread for as long as the object lives; the window's thread
// may have it already, in either model, which is as good.
class ComScope {
 public:
  ComScope() : hr_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    // A thread that already has COM in the other model makes CoInitializeEx fail; that COM still
    // serves, but it is not ours to close.
    if (SUCCEEDED(hr_)) ::CoUninitialize();
  }

 private:
  HRESULT hr_;
};

bool EncodeTo(IStream* stream, const BgrPixels& image) {
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, factory.void_out()))) {
    return false;
  }
  ComPtr<IWICBitmapEncoder> encoder;
  if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
      FAILED(encoder->Initialize(stream, WICBitmapEncoderNoCache))) {
    return false;
  }
  ComPtr<IWICBitmapFrameEncode> frame;
  if (FAILED(encoder->CreateNewFrame(frame.out(), nullptr)) || FAILED(frame->Initialize(nullptr)) ||
      FAILED(frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height)))) {
    return false;
  }
  // 24-bit: a GDI drawing leaves the fourth byte of its pixels at 0, which
  // as alpha would make the picture transparent.
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  // WIC may put another format in place of the one asked for, and the rows built below fit only
  // this one.
  if (FAILED(frame->SetPixelFormat(&format)) ||
      !::IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
    return false;
  }
  // Three bytes a pixel, rounded up to a multiple of four: a width of 5 gives 15 bytes and a
  // stride of 16.
  const UINT stride = (static_cast<UINT>(image.width) * 3 + 3) & ~3u;
  std::vector<BYTE> row(stride);
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* in = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
    for (int x = 0; x < image.width; ++x) {
      // The low byte is blue: 0x00112233 is stored as 33, 22, 11.
      row[3 * x] = static_cast<BYTE>(in[x]);
      row[3 * x + 1] = static_cast<BYTE>(in[x] >> 8);
      row[3 * x + 2] = static_cast<BYTE>(in[x] >> 16);
    }
    if (FAILED(frame->WritePixels(1, stride, stride, row.data()))) return false;
  }
  return SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

}  // namespace

bool EncodePng(const BgrPixels& pixels, std::string* png) {
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.pixels.size() != static_cast<std::size_t>(pixels.width) * pixels.height) {
    return false;
  }
  // Declared before the stream so that it goes after it: interfaces must be released before COM is
  // closed.
  ComScope com;
  ComPtr<IStream> stream;
  if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.out()))) return false;
  if (!EncodeTo(stream.get(), pixels)) return false;
  HGLOBAL memory = nullptr;
  STATSTG stat{};
  if (FAILED(::GetHGlobalFromStream(stream.get(), &memory)) ||
      FAILED(stream->Stat(&stat, STATFLAG_NONAME))) {
    return false;
  }
  // The stream's own length, as the memory block behind it may be larger.
  const auto size = static_cast<std::size_t>(stat.cbSize.QuadPart);
  const void* bytes = ::GlobalLock(memory);
  if (bytes == nullptr) return false;
  png->assign(static_cast<const char*>(bytes), size);
  ::GlobalUnlock(memory);
  return true;
}

SaveOutcome SavePng(const BgrPixels& pixels, const std::string& path, Env* env) {
  std::string png;
  if (!EncodePng(pixels, &png)) return {false, "the image could not be encoded"};
  // Read and write for everyone the user's defaults let, as any new file.
  if (IoStatus s = WriteWholeFile(env, path, png, 0666); !s.ok())
    return {false, IoErrorText(s.code)};
  return {true, {}};
}

}  // namespace t310::win32
