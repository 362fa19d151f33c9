#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

// The room echo stage of echo cleanup: a short-time spectrum (square-rooted periodic
// Hann, four-fold overlap) in which each bin's late reverberation is predicted from its
// own past (frames 3 to 12 back, a 10-tap recursive least squares filter) and removed
// in proportion to the strength. Every sample reappears N samples later when nothing
// is removed.
namespace Orvex::GuestWebRtc
{

// A real-to-complex FFT of a power-of-two size over an in-place radix-2 transform.
class RealFft
{
public:
    explicit RealFft(std::size_t size);
    // N real samples to N/2 + 1 bins.
    void Forward(const float* input, std::complex<float>* bins);
    // N/2 + 1 bins to N real samples, normalized so Forward then Inverse is identity.
    void Inverse(const std::complex<float>* bins, float* output);

private:
    void Transform(bool inverse);

    std::size_t size_;
    std::vector<std::complex<float>> work_;
    std::vector<std::complex<float>> twiddles_;
    std::vector<std::size_t> reversed_;
};

class RoomChannel
{
public:
    static constexpr std::size_t kTaps = 10;
    static constexpr std::size_t kHistory = 13;

    RoomChannel(std::uint32_t sampleRate, float strength);
    std::size_t FftSize() const noexcept { return n_; }
    void SetStrength(float strength) noexcept { strength_ = strength; }
    float Process(float x);

private:
    void ProcessFrame();
    void ProcessBin(std::size_t bin, std::complex<float>& value);
    void ResetBin(std::size_t bin);

    std::size_t n_;
    std::size_t hop_;
    std::size_t bins_;
    float strength_;
    std::uint64_t pushed_ = 0;
    std::uint64_t framesProcessed_ = 0;
    RealFft fft_;
    std::vector<float> frame_;
    std::vector<std::complex<float>> spectrum_;
    std::vector<float> input_;
    std::vector<float> overlap_;
    std::vector<float> window_;
    std::vector<std::complex<float>> history_; // bins x kHistory, ring by frame
    std::vector<std::complex<float>> g_;       // bins x kTaps
    std::vector<std::complex<float>> p_;       // bins x kTaps x kTaps
    std::vector<float> power_;
};

} // namespace Orvex::GuestWebRtc
