// Signing and hashing for the network, by libsodium: Ed25519 signatures
// and BLAKE2b digests.
#pragma once

#include <string>
#include <string_view>

struct KeyPair {
  std::string public_key;  // 32 bytes
  std::string secret_key;  // 64 bytes
};

// Fails (throws std::runtime_error) only when libsodium cannot start.
void StartCrypto();
KeyPair MakeKeyPair();
std::string Sign(std::string_view message, std::string_view secret_key);
bool Verify(std::string_view message, std::string_view signature, std::string_view public_key);
// The questionnaire digest: qpquest.qp and the answer widths.
std::string QuestionnaireDigest(std::string_view questionnaire_file, int question_count,
                                int max_answers, int max_preferences);
std::string RandomBytes(size_t n);
