/*
 * Builds a small three-slide presentation archive on disk from strings that a test can change
 * first. The fields hold XML fragments, Parts joins them into a map from part name to text, and
 * Write zips that map. Fields therefore have to be set before Write is called. Write reports
 * trouble through gtest assertions, which end Write itself but not the test that called it.
 */
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace Orvex::Tests
{

// The parts of a small presentation: slide size, slide list and relationships.
struct Package
{
    std::string size = R"(<p:sldSz cx="12192000" cy="6858000"/>)";
    std::string slideList = R"(<p:sldIdLst><p:sldId id="256" r:id="rId2"/><p:sldId id="257" r:id="rId3"/>)"
                            R"(<p:sldId id="258" r:id="rId4"/></p:sldIdLst>)";
    // rId1 is the slide master, so the slides start at rId2. The last target is absolute while the
    // others are relative to ppt/.
    std::string relationships =
        R"(<Relationship Id="rId1" Type="http://schemas/officeDocument/2006/relationships/slideMaster" Target="slideMasters/slideMaster1.xml"/>)"
        R"(<Relationship Id="rId2" Type="http://schemas/officeDocument/2006/relationships/slide" Target="slides/slide1.xml"/>)"
        R"(<Relationship Id="rId3" Type="http://schemas/officeDocument/2006/relationships/slide" Target="slides/slide2.xml"/>)"
        R"(<Relationship Id="rId4" Type="http://schemas/officeDocument/2006/relationships/slide" Target="/ppt/slides/slide3.xml"/>)";
    std::map<std::string, std::string> extra;
    bool withPresentation = true;

    std::map<std::string, std::string> Parts() const
    {
        std::map<std::string, std::string> parts = {
            {"[Content_Types].xml", "<Types/>"},
            {"ppt/slides/slide1.xml", "<p:sld/>"},
            {"ppt/slides/slide2.xml", "<p:sld/>"},
            {"ppt/slides/slide3.xml", "<p:sld/>"},
            {"ppt/_rels/presentation.xml.rels",
             R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas/package/2006/relationships">)" +
                 relationships + "</Relationships>"}};
        if (withPresentation)
        {
            parts["ppt/presentation.xml"] =
                R"(<?xml version="1.0" encoding="UTF-8"?><p:presentation xmlns:p="p" xmlns:r="r">)" + slideList + size +
                "</p:presentation>";
        }
        // Runs last, so an extra part with an existing name replaces the standard text.
        for (const auto& [name, text] : extra)
        {
            parts[name] = text;
        }
        return parts;
    }

    void Write(const std::filesystem::path& path) const
    {
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(archive, nullptr);
        for (const auto& [name, text] : Parts())
        {
            // libzip reads the buffer in zip_close, after the loop's strings are gone, so it needs
            // a copy that outlives them.
            auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
            std::memcpy(copy, text.data(), text.size());
            // The final 1 lets libzip release the buffer with free, which is why it comes from
            // malloc.
            zip_source_t* source = zip_source_buffer(archive, copy, text.size(), 1);
            ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
        }
        ASSERT_EQ(zip_close(archive), 0);
    }
};

} // namespace Orvex::Tests
