/*
 * Declares a C interface for running a segmentation model through opaque handles, with calls that
 * move tensor data in and out. A caller creates a model from bytes in memory, makes options and
 * adds a delegate to them, then builds an interpreter from both. Tensors have to be allocated
 * before input is copied in, the interpreter is invoked next, and output is copied out last. What
 * a Create function returns is released with the Delete function of the same type, the interpreter
 * before the delegate and model it uses.
 */
#pragma once

// The plain-function interface of the person segmentation runtime, under the names
// and signatures of TensorFlow Lite's C library, so that either this library or a real
// TensorFlow Lite build can sit in the segmentation asset folder.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

// Keeps these symbols visible to dlsym callers even when the library is built with hidden
// visibility as its default.
#define ORVEX_TFLITE_EXPORT __attribute__((visibility("default")))

    typedef enum TfLiteStatus
    {
        kTfLiteOk = 0,
        kTfLiteError = 1,
    } TfLiteStatus;

    // The values cross a binary boundary as plain integers, so they have to equal TensorFlow
    // Lite's own numbers; that is why they jump from 2 to 10.
    typedef enum TfLiteType
    {
        kTfLiteNoType = 0,
        kTfLiteFloat32 = 1,
        kTfLiteInt32 = 2,
        kTfLiteFloat16 = 10,
    } TfLiteType;

    typedef struct TfLiteModel TfLiteModel;
    typedef struct TfLiteInterpreterOptions TfLiteInterpreterOptions;
    typedef struct TfLiteInterpreter TfLiteInterpreter;
    typedef struct TfLiteTensor TfLiteTensor;
    typedef struct TfLiteDelegate TfLiteDelegate;
    typedef struct TfLiteXNNPackDelegateOptions TfLiteXNNPackDelegateOptions;

    ORVEX_TFLITE_EXPORT TfLiteModel* TfLiteModelCreate(const void* modelData, size_t modelSize);
    ORVEX_TFLITE_EXPORT void TfLiteModelDelete(TfLiteModel* model);

    ORVEX_TFLITE_EXPORT TfLiteDelegate* TfLiteXNNPackDelegateCreate(const TfLiteXNNPackDelegateOptions* options);
    ORVEX_TFLITE_EXPORT void TfLiteXNNPackDelegateDelete(TfLiteDelegate* delegate);

    ORVEX_TFLITE_EXPORT TfLiteInterpreterOptions* TfLiteInterpreterOptionsCreate(void);
    ORVEX_TFLITE_EXPORT void TfLiteInterpreterOptionsDelete(TfLiteInterpreterOptions* options);
    ORVEX_TFLITE_EXPORT void TfLiteInterpreterOptionsAddDelegate(TfLiteInterpreterOptions* options,
                                                                 TfLiteDelegate* delegate);

    ORVEX_TFLITE_EXPORT TfLiteInterpreter* TfLiteInterpreterCreate(const TfLiteModel* model,
                                                                   const TfLiteInterpreterOptions* optionalOptions);
    ORVEX_TFLITE_EXPORT void TfLiteInterpreterDelete(TfLiteInterpreter* interpreter);
    ORVEX_TFLITE_EXPORT TfLiteStatus TfLiteInterpreterAllocateTensors(TfLiteInterpreter* interpreter);
    ORVEX_TFLITE_EXPORT TfLiteStatus TfLiteInterpreterInvoke(TfLiteInterpreter* interpreter);
    ORVEX_TFLITE_EXPORT int32_t TfLiteInterpreterGetInputTensorCount(const TfLiteInterpreter* interpreter);
    ORVEX_TFLITE_EXPORT int32_t TfLiteInterpreterGetOutputTensorCount(const TfLiteInterpreter* interpreter);
    // The tensor belongs to the interpreter, so it has no Delete of its own and the pointer must
    // not be used once the interpreter is deleted.
    ORVEX_TFLITE_EXPORT TfLiteTensor* TfLiteInterpreterGetInputTensor(const TfLiteInterpreter* interpreter,
                                                                      int32_t inputIndex);
    ORVEX_TFLITE_EXPORT const TfLiteTensor* TfLiteInterpreterGetOutputTensor(const TfLiteInterpreter* interpreter,
                                                                             int32_t outputIndex);

    ORVEX_TFLITE_EXPORT TfLiteType TfLiteTensorType(const TfLiteTensor* tensor);
    ORVEX_TFLITE_EXPORT size_t TfLiteTensorByteSize(const TfLiteTensor* tensor);
    ORVEX_TFLITE_EXPORT TfLiteStatus TfLiteTensorCopyFromBuffer(TfLiteTensor* tensor, const void* inputData,
                                                                size_t inputDataSize);
    ORVEX_TFLITE_EXPORT TfLiteStatus TfLiteTensorCopyToBuffer(const TfLiteTensor* tensor, void* outputData,
                                                              size_t outputDataSize);

#ifdef __cplusplus
}
#endif
