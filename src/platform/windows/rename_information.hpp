// The FILE_RENAME_INFO that a rename through a handle takes: a fixed part,
// then the new name, whose first unit is the one-unit FileName array that
// stands for all of it.
#ifndef PALCONV_PLATFORM_WINDOWS_RENAME_INFORMATION_HPP
#define PALCONV_PLATFORM_WINDOWS_RENAME_INFORMATION_HPP

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace platform {

// The object is made in storage aligned for it and large enough for the
// whole name, and the name is copied in as bytes from where FileName
// begins, so that nothing writes past an array or reads an object that was
// never made. Wine's kernel32 reads the name up to a zero unit, which the
// storage, zeroed byte by byte, holds after it.
class rename_information {
public:
    // `name` replaces whatever holds it.
    explicit rename_information(const std::wstring& name)
        : size_(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t)),
          storage_(std::make_unique<unsigned char[]>(size_)),
          information_(new (storage_.get()) FILE_RENAME_INFO{})
    {
        information_->ReplaceIfExists = TRUE;
        information_->RootDirectory = nullptr;
        information_->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
        std::memcpy(storage_.get() + NAME_OFFSET, name.data(), name.size() * sizeof(wchar_t));
    }
    rename_information(const rename_information&) = delete;
    rename_information& operator=(const rename_information&) = delete;

    [[nodiscard]] FILE_RENAME_INFO* get() const { return information_; }
    // The size the call is given: the fixed part and the name.
    [[nodiscard]] DWORD size() const { return static_cast<DWORD>(size_); }

private:
    static constexpr std::size_t NAME_OFFSET = offsetof(FILE_RENAME_INFO, FileName);
    // Room for the zero unit within the fixed part's size.
    static_assert(sizeof(FILE_RENAME_INFO) >= NAME_OFFSET + sizeof(wchar_t));

    std::size_t size_;
    // An array of unsigned char from new is aligned for any object that
    // fits in it, FILE_RENAME_INFO among them.
    std::unique_ptr<unsigned char[]> storage_;
    FILE_RENAME_INFO* information_;
};

} // namespace platform

#endif
