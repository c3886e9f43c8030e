/*
 * Wraps the libsodium calls that sign and check listings and that tie a listing to one
 * questionnaire. StartCrypto comes first: Export and Import call it before they sign, verify or
 * hash. Keys, signatures and digests travel as raw bytes in std::string, so lengths are checked
 * here before libsodium gets bare pointers.
 */
#include "tools/qpnet/crypto.h"

#include <sodium.h>

#include <stdexcept>

// sodium_init returns 1 when it has already run, so repeated calls do no harm; only a negative
// result is a failure.
void StartCrypto() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

KeyPair MakeKeyPair() {
  KeyPair k;
  k.public_key.resize(crypto_sign_PUBLICKEYBYTES);
  k.secret_key.resize(crypto_sign_SECRETKEYBYTES);
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(k.public_key.data()),
                      reinterpret_cast<unsigned char*>(k.secret_key.data()));
  return k;
}

std::string Sign(std::string_view message, std::string_view secret_key) {
  // libsodium reads a fixed number of key bytes and is not told the length, so a shorter string
  // would be read past its end.
  if (secret_key.size() != crypto_sign_SECRETKEYBYTES)
    throw std::runtime_error("the secret key is damaged");
  std::string sig(crypto_sign_BYTES, '\0');
  // The nullptr declines the signature length, which is fixed for Ed25519 and already sized above.
  crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       reinterpret_cast<const unsigned char*>(secret_key.data()));
  return sig;
}

bool Verify(std::string_view message, std::string_view signature, std::string_view public_key) {
  // A wrong length counts as a failed check, not an error, so the caller has one refusal path.
  if (signature.size() != crypto_sign_BYTES || public_key.size() != crypto_sign_PUBLICKEYBYTES)
    return false;
  return crypto_sign_verify_detached(
             reinterpret_cast<const unsigned char*>(signature.data()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
             reinterpret_cast<const unsigned char*>(public_key.data())) == 0;
}

std::string QuestionnaireDigest(std::string_view questionnaire_file, int question_count,
                                int max_answers, int max_preferences) {
  // For 40 questions with widths 5 and 5 this is "qpnet questionnaire 1 40 5 5" and a newline.
  // Changing this text changes every digest, and Import refuses a listing whose digest differs
  // from its own.
  const std::string widths = "qpnet questionnaire 1 " + std::to_string(question_count) + " " +
                             std::to_string(max_answers) + " " + std::to_string(max_preferences) +
                             "\n";
  crypto_generichash_state st;
  // No key is used, and the 32 must equal the length passed to the final call.
  crypto_generichash_init(&st, nullptr, 0, 32);
  crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(widths.data()),
                            widths.size());
  crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(questionnaire_file.data()),
                            questionnaire_file.size());
  std::string out(32, '\0');
  crypto_generichash_final(&st, reinterpret_cast<unsigned char*>(out.data()), out.size());
  return out;
}

std::string RandomBytes(size_t n) {
  std::string b(n, '\0');
  randombytes_buf(b.data(), n);
  return b;
}
