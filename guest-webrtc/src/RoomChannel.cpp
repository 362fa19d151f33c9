#include "guest-webrtc/src/RoomChannel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Orvex::GuestWebRtc
{

RealFft::RealFft(std::size_t size) : size_(size), work_(size), twiddles_(size / 2), reversed_(size)
{
    std::size_t bits = 0;
    while ((std::size_t{1} << bits) < size)
    {
        ++bits;
    }
    for (std::size_t i = 0; i < size; ++i)
    {
        std::size_t r = 0;
        for (std::size_t b = 0; b < bits; ++b)
        {
            r |= ((i >> b) & 1u) << (bits - 1 - b);
        }
        reversed_[i] = r;
    }
    for (std::size_t i = 0; i < size / 2; ++i)
    {
        const double angle = -2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size);
        twiddles_[i] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
    }
}

void RealFft::Transform(bool inverse)
{
    for (std::size_t i = 0; i < size_; ++i)
    {
        if (i < reversed_[i])
        {
            std::swap(work_[i], work_[reversed_[i]]);
        }
    }
    for (std::size_t length = 2; length <= size_; length <<= 1)
    {
        const std::size_t half = length / 2;
        const std::size_t step = size_ / length;
        for (std::size_t start = 0; start < size_; start += length)
        {
            for (std::size_t k = 0; k < half; ++k)
            {
                std::complex<float> w = twiddles_[k * step];
                if (inverse)
                {
                    w = std::conj(w);
                }
                const std::complex<float> odd = work_[start + k + half] * w;
                work_[start + k + half] = work_[start + k] - odd;
                work_[start + k] += odd;
            }
        }
    }
}

void RealFft::Forward(const float* input, std::complex<float>* bins)
{
    for (std::size_t i = 0; i < size_; ++i)
    {
        work_[i] = {input[i], 0.0f};
    }
    Transform(false);
    std::copy(work_.begin(), work_.begin() + static_cast<std::ptrdiff_t>(size_ / 2 + 1), bins);
}

void RealFft::Inverse(const std::complex<float>* bins, float* output)
{
    const std::size_t half = size_ / 2;
    for (std::size_t i = 0; i <= half; ++i)
    {
        work_[i] = bins[i];
    }
    for (std::size_t i = half + 1; i < size_; ++i)
    {
        work_[i] = std::conj(bins[size_ - i]);
    }
    Transform(true);
    const float scale = 1.0f / static_cast<float>(size_);
    for (std::size_t i = 0; i < size_; ++i)
    {
        output[i] = work_[i].real() * scale;
    }
}

namespace
{

float Power(const std::complex<float>& value)
{
    if (!std::isfinite(value.real()) || !std::isfinite(value.imag()))
    {
        return std::numeric_limits<float>::infinity();
    }
    return std::norm(value);
}

} // namespace

RoomChannel::RoomChannel(std::uint32_t sampleRate, float strength)
    : n_(sampleRate > 32000 ? 2048 : 1024), hop_(n_ / 4), bins_(n_ / 2 + 1), strength_(strength), fft_(n_),
      frame_(n_), spectrum_(bins_), input_(n_, 0.0f), overlap_(2 * n_, 0.0f), window_(n_),
      history_(bins_ * kHistory), g_(bins_ * kTaps), p_(bins_ * kTaps * kTaps), power_(bins_, 1e-6f)
{
    for (std::size_t i = 0; i < n_; ++i)
    {
        window_[i] = static_cast<float>(
            std::sqrt(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n_))));
    }
    for (std::size_t bin = 0; bin < bins_; ++bin)
    {
        ResetBin(bin);
    }
}

void RoomChannel::ResetBin(std::size_t bin)
{
    std::complex<float>* p = &p_[bin * kTaps * kTaps];
    std::fill(p, p + kTaps * kTaps, std::complex<float>{});
    for (std::size_t i = 0; i < kTaps; ++i)
    {
        p[i * kTaps + i] = 1.0f;
    }
    std::fill(&g_[bin * kTaps], &g_[bin * kTaps] + kTaps, std::complex<float>{});
}

float RoomChannel::Process(float x)
{
    const std::size_t slot = static_cast<std::size_t>(pushed_ % (2 * n_));
    const float y = overlap_[slot];
    overlap_[slot] = 0.0f;
    input_[static_cast<std::size_t>(pushed_ % n_)] = x;
    ++pushed_;
    if (pushed_ % hop_ == 0)
    {
        ProcessFrame();
    }
    return y;
}

void RoomChannel::ProcessFrame()
{
    for (std::size_t i = 0; i < n_; ++i)
    {
        frame_[i] = input_[static_cast<std::size_t>((pushed_ + i) % n_)] * window_[i];
    }
    fft_.Forward(frame_.data(), spectrum_.data());
    for (std::size_t bin = 0; bin < bins_; ++bin)
    {
        ProcessBin(bin, spectrum_[bin]);
    }
    ++framesProcessed_;
    fft_.Inverse(spectrum_.data(), frame_.data());
    for (std::size_t i = 0; i < n_; ++i)
    {
        overlap_[static_cast<std::size_t>((pushed_ + i) % (2 * n_))] += frame_[i] * window_[i] * 0.5f;
    }
}

void RoomChannel::ProcessBin(std::size_t bin, std::complex<float>& value)
{
    const std::complex<float> x = value;
    const std::uint64_t f = framesProcessed_;
    std::complex<float>* history = &history_[bin * kHistory];
    if (f >= kHistory)
    {
        std::complex<float> u[kTaps];
        float tapEnergy = 0.0f;
        for (std::size_t k = 0; k < kTaps; ++k)
        {
            u[k] = history[(f - 3 - k) % kHistory];
            tapEnergy += Power(u[k]);
        }
        std::complex<float>* g = &g_[bin * kTaps];
        std::complex<float>* p = &p_[bin * kTaps * kTaps];
        std::complex<float> e = x;
        for (std::size_t k = 0; k < kTaps; ++k)
        {
            e -= std::conj(g[k]) * u[k];
        }
        const float xPower = Power(x);
        const float limit = std::isfinite(xPower) ? 16.0f * (xPower + 1e-6f) : std::numeric_limits<float>::infinity();
        const float ePower = Power(e);
        if (!std::isfinite(ePower) || ePower > limit)
        {
            ResetBin(bin);
            e = x;
        }
        power_[bin] = 0.9f * power_[bin] + 0.1f * Power(e);
        if (tapEnergy > 1e-10f)
        {
            std::complex<float> pu[kTaps];
            std::complex<float> quadratic{};
            for (std::size_t i = 0; i < kTaps; ++i)
            {
                std::complex<float> sum{};
                for (std::size_t j = 0; j < kTaps; ++j)
                {
                    sum += p[i * kTaps + j] * u[j];
                }
                pu[i] = sum;
                quadratic += std::conj(u[i]) * sum;
            }
            const float d = 0.98f * std::max(power_[bin], 1e-6f) + quadratic.real();
            if (!std::isfinite(d) || d <= 1e-8f)
            {
                ResetBin(bin);
            }
            else
            {
                std::complex<float> gain[kTaps];
                for (std::size_t i = 0; i < kTaps; ++i)
                {
                    gain[i] = pu[i] / d;
                    g[i] += gain[i] * std::conj(e);
                }
                for (std::size_t i = 0; i < kTaps; ++i)
                {
                    for (std::size_t j = i; j < kTaps; ++j)
                    {
                        const std::complex<float> updated = (p[i * kTaps + j] - gain[i] * std::conj(pu[j])) / 0.98f;
                        p[i * kTaps + j] = i == j ? std::complex<float>(updated.real(), 0.0f) : updated;
                        p[j * kTaps + i] = std::conj(p[i * kTaps + j]);
                    }
                }
            }
        }
        const float w = strength_ * std::min(1.0f, static_cast<float>(f - kHistory) / 32.0f);
        value = x + w * (e - x);
    }
    else
    {
        power_[bin] = std::max(Power(x), 1e-6f);
    }
    history[f % kHistory] = x;
}

} // namespace Orvex::GuestWebRtc
