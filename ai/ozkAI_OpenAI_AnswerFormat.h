// The shape the answers of the assistant component must have: free text, any JSON object, or a
// JSON document valid against a schema (structured output), and the strict syntax check that a
// schema passes before it is sent.
#pragma once

#include <string>
#include <string_view>

enum TozkAI_OpenAI_AnswerFormat {
  oaafText = 0,       // free text (nothing is sent)
  oaafJSONObject = 1, // "json_object": some JSON object
  oaafJSONSchema = 2, // "json_schema": valid against the schema, strictly
};

// Empty when aText is one JSON value by RFC 8259 (blanks around it allowed); otherwise what is
// wrong and at which character (counted from 1), for example "unexpected '}' at character 12".
// Nesting deeper than 512 is refused as well.
std::u16string JSONSyntaxProblem(std::u16string_view aText);

// The JSON text of the format as the Assistants API and Chat Completions take it in
// "response_format": {"type":"json_object"} or {"type":"json_schema","json_schema":{"name":
// NAME,"schema":SCHEMA,"strict":true}}; empty for free text. aName must be a valid name and
// aSchema valid JSON (see the assistant options' SetAnswerSchema).
std::u16string ResponseFormatJSON(TozkAI_OpenAI_AnswerFormat aFormat, const std::u16string& aName,
                                  const std::u16string& aSchema);
