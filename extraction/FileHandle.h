// Move-only owner of one file descriptor.
#pragma once

class TFileHandle {
  public:
    TFileHandle() noexcept = default;
    explicit TFileHandle(int descriptor) noexcept : descriptor_(descriptor) {}
    TFileHandle(TFileHandle&& other) noexcept;
    TFileHandle& operator=(TFileHandle&& other) noexcept;
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    // Closes a descriptor that is still open; a failure there cannot be reported any more.
    ~TFileHandle();

    int Descriptor() const noexcept { return descriptor_; }
    bool IsOpen() const noexcept { return descriptor_ >= 0; }

    // Closes the descriptor. Throws EInOutError when the system reports a failure, which for a
    // file just written can mean that its data never reached the disk.
    void Close();

  private:
    int descriptor_ = -1;
};
