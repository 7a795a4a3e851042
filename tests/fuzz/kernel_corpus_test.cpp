// The kernel fuzzer's committed inputs, the seeds and every input that once
// found a fault, replayed by the ordinary build: each must agree with the
// plain loops on every instruction set (kernel_case.hpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kernel_case.hpp"

TEST(KernelCorpus, EveryInputAgreesWithThePlainLoops) {
    const std::filesystem::path corpus = KERNEL_CORPUS;
    ASSERT_FALSE(std::filesystem::is_empty(corpus));
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ("", kernelfuzz::findingOf(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
            << entry.path().filename();
    }
}
