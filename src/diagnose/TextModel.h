#pragma once
// How plausible a string of characters is as text in any script: a character
// bigram model over Unicode code points, built by tools/build_text_model.py
// from text that Debian packages ship.

#include <array>
#include <cstdint>
#include <vector>

namespace skarvel::diagnose {

class TextModel {
public:
    static const TextModel& BuiltIn();

    // Parses a model file's bytes; an invalid model on malformed input.
    TextModel(const unsigned char* data, std::size_t size);
    bool IsValid() const { return m_bValid; }

    // -ln P(c | prev) in nats.
    double Cost(char32_t prev, char32_t c) const {
        if (prev < 128 && c < 128) return m_ascii[prev * 128 + c];
        return SlowCost(prev, c);
    }

private:
    struct Slot {
        std::uint64_t key = kEmpty;
        float cost = 0;
    };
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    static constexpr std::size_t kClasses = 24;

    double SlowCost(char32_t prev, char32_t c) const;
    const Slot* Find(std::uint64_t key) const;
    const Slot* FindUni(char32_t c, std::size_t& at) const;
    static std::uint64_t Key(char32_t a, char32_t b) { return std::uint64_t{a} << 32 | b; }

    bool m_bValid = false;
    double m_unseen = 20;
    std::vector<Slot> m_bi;   // open addressing, power-of-two size
    std::vector<Slot> m_uni;  // key: code point; cost; the backoff weight in m_bow
    std::vector<float> m_bow;
    std::vector<float> m_inClass;  // -ln P(c | its class)
    std::size_t m_nClasses = 0;
    std::array<float, kClasses * kClasses> m_classNext{};  // -ln P(class | previous class)
    std::array<float, kClasses> m_classUnseen{};           // in-class cost of an unseen character
    std::array<float, 128 * 128> m_ascii{};
};

}  // namespace skarvel::diagnose
