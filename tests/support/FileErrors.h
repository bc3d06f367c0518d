#pragma once

#include "platform/FileException.h"

#include <functional>
#include <gtest/gtest.h>

// Whether `call` raised a file error with exactly `cause`.
inline ::testing::AssertionResult RaisesFileError(const std::function<void()>& call,
                                                  CFileException::Cause cause)
{
    try {
        call();
    } catch (const CFileException& error) {
        if (error.GetCause() == cause)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "raised another cause: " << error.what();
    }
    return ::testing::AssertionFailure() << "raised nothing";
}

#define EXPECT_FILE_ERROR(call, cause) EXPECT_TRUE(RaisesFileError([&] { call; }, cause))
