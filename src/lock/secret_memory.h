#pragma once
// Where a secret (the password, and the lock that carries it) may live: memory kept out of
// swap where the system allows, left out of core dumps, and wiped before it is given back.
// Each platform supplies the functions once (below the backend line); every copy of the
// password a process keeps goes through them. Plain code: the guards use it too.
#include <cstddef>

namespace lock {

// A block of at least `size` bytes (size is rounded up to what was made); nullptr when there
// was no memory for it. Locking it in memory may be refused (a zero lock limit): it is then
// only as safe as any other page of the process, and still left out of dumps.
void* secretAllocate(std::size_t& size);
// Wipes the block and gives it back.
void secretRelease(void* block, std::size_t size);
// Overwrites bytes in a way the compiler does not leave out.
void secretWipe(void* bytes, std::size_t size);
// From here on the process writes no core file and other processes of the same user cannot
// read its memory, where the platform allows it; called before the first secret is touched.
void keepProcessPrivate();

// One block, owned: wiped and given back when replaced or at its end.
class SecretBlock {
public:
    SecretBlock() = default;
    ~SecretBlock() { release(); }
    SecretBlock(const SecretBlock&) = delete;
    SecretBlock& operator=(const SecretBlock&) = delete;

    // Makes room for `size` bytes; false (what was held stays) when there is no memory.
    bool make(std::size_t size) {
        std::size_t made = size ? size : 1;
        void* block = secretAllocate(made);
        if (!block) return false;
        release();
        data_ = static_cast<unsigned char*>(block);
        size_ = made;
        return true;
    }
    void release() {
        if (data_) secretRelease(data_, size_);
        data_ = nullptr;
        size_ = 0;
    }
    // Takes the other's block (this one's is given back first); the other is left empty.
    void adopt(SecretBlock& other) {
        if (&other == this) return;
        release();
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace lock
