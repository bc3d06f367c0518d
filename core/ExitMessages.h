#pragma once

// The string number of the message that tells the user how a session ended (the session
// thread's exit code), or 0 where the user is told nothing (closed, disconnected, unknown).
unsigned ExitMessageId(int exitCode);
