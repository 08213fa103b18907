// The official OpenAI Node SDK 6.x against the bundled service's function tools, structured
// output and background responses: a function tool round trip on the responses and chat
// completions APIs, plain and streamed (the SDK's stream helpers assemble the calls), the chat
// tool runner, structured output parsed by the SDK's parse helpers, and a background response
// whose stream is abandoned and resumed after a sequence number.
// Run by run-responses-sdk-tests, which installs the SDK and passes its folder in
// OZK_NODE_SDK_DIR.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const { describe, test } = require('node:test');

const { useBundledService } = require('./service_harness.cjs');

const sdkDir = process.env.OZK_NODE_SDK_DIR;
const { OpenAI } = require(path.join(sdkDir, 'node_modules', 'openai'));
const svc = useBundledService('ozk-sdk-tools-');

function client() {
  return svc.recording(new OpenAI({ apiKey: 'sk-test', baseURL: svc.baseURL + '/v1',
                                    maxRetries: 0 }));
}

const weatherParameters = {
  type: 'object', additionalProperties: false,
  properties: { city: { type: 'string' }, days: { type: 'integer' } },
  required: ['city', 'days'] };
const clockParameters = {
  type: 'object', additionalProperties: false,
  properties: { zone: { type: 'string', enum: ['UTC', 'CET'] } }, required: ['zone'] };
const responseTools = [
  { type: 'function', name: 'get_weather', description: 'Weather of a city', strict: true,
    parameters: weatherParameters },
  { type: 'function', name: 'clock', description: 'Tells the time', strict: true,
    parameters: clockParameters }];
const chatTools = responseTools.map(({ name, description, parameters }) => (
  { type: 'function', function: { name, description, parameters } }));
const question = 'Get weather in Paris for 3 days and check the clock';
const results = { get_weather: 'Sunny, 21 C', clock: '12:30' };
const expectedAnswer = 'The tool get_weather returned: Sunny, 21 C\n' +
  'The tool clock returned: 12:30';

function runFunction(name, args) {
  assert.deepEqual(args, name === 'clock' ? { zone: 'UTC' } : { city: 'Paris', days: 3 });
  return results[name];
}

describe('function tools and structured output through the SDK', () => {
  test('responses: a function tool round trip, plain and streamed', async () => {
    const openai = client();
    const asked = await openai.responses.create({ model: 'gpt-4o-mini', input: question,
                                                  tools: responseTools });
    const calls = asked.output.filter((item) => item.type === 'function_call');
    assert.deepEqual(calls.map((call) => call.name), ['get_weather', 'clock']);
    const outputs = calls.map((call) => ({
      type: 'function_call_output', call_id: call.call_id,
      output: runFunction(call.name, JSON.parse(call.arguments)) }));
    const answered = await openai.responses.create({
      model: 'gpt-4o-mini', previous_response_id: asked.id, input: outputs, tools: responseTools });
    assert.equal(answered.output_text, expectedAnswer);

    // Streamed, with the whole context sent back instead of a chain.
    const stream = openai.responses.stream({ model: 'gpt-4o-mini', input: question,
                                             tools: responseTools, reasoning: { effort: 'low' } });
    let argumentDeltas = 0;
    stream.on('response.function_call_arguments.delta', () => { argumentDeltas += 1; });
    const streamed = await stream.finalResponse();
    assert.ok(argumentDeltas > 2);
    assert.deepEqual(streamed.output.map((item) => item.type),
                     ['reasoning', 'function_call', 'function_call']);
    const input = [{ role: 'user', content: question }, ...streamed.output];
    for (const call of streamed.output.filter((item) => item.type === 'function_call')) {
      input.push({ type: 'function_call_output', call_id: call.call_id,
                   output: runFunction(call.name, JSON.parse(call.arguments)) });
    }
    const final = await openai.responses.stream({ model: 'gpt-4o-mini', input,
                                                  tools: responseTools }).finalResponse();
    assert.equal(final.output_text, expectedAnswer);
  });

  test('chat completions: a function tool round trip, plain, streamed and by the runner',
       async () => {
    const openai = client();
    const messages = [{ role: 'user', content: question }];
    const asked = await openai.chat.completions.create({ model: 'gpt-4o-mini', messages,
                                                         tools: chatTools });
    const message = asked.choices[0].message;
    assert.equal(asked.choices[0].finish_reason, 'tool_calls');
    const replies = message.tool_calls.map((call) => ({
      role: 'tool', tool_call_id: call.id,
      content: runFunction(call.function.name, JSON.parse(call.function.arguments)) }));
    const answered = await openai.chat.completions.create({
      model: 'gpt-4o-mini', messages: [...messages, message, ...replies], tools: chatTools });
    assert.equal(answered.choices[0].message.content, expectedAnswer);

    // The SDK's chat stream assembles the tool-call deltas into the final message.
    const stream = openai.chat.completions.stream({
      model: 'gpt-4o-mini', messages, tools: chatTools, stream_options: { include_usage: true } });
    const streamed = await stream.finalChatCompletion();
    const streamedCalls = streamed.choices[0].message.tool_calls;
    assert.deepEqual(streamedCalls.map((c) => [c.function.name, JSON.parse(c.function.arguments)]),
                     [['get_weather', { city: 'Paris', days: 3 }], ['clock', { zone: 'UTC' }]]);
    assert.ok(streamed.usage.total_tokens > 0);

    // The SDK's tool runner calls the functions and sends their outputs back itself.
    const ran = [];
    const runner = openai.chat.completions.runTools({
      model: 'gpt-4o-mini', messages,
      tools: chatTools.map(({ function: fn }) => ({ type: 'function', function: {
        ...fn, parse: JSON.parse,
        function: (args) => { ran.push(fn.name); return runFunction(fn.name, args); } } })) });
    assert.equal(await runner.finalContent(), expectedAnswer);
    assert.deepEqual(ran, ['get_weather', 'clock']);
  });

  test('structured output parsed by the SDK helpers', async () => {
    const openai = client();
    const schema = {
      type: 'object', additionalProperties: false,
      properties: { city: { type: 'string' }, guests: { type: 'integer' },
                    vegetarian: { type: 'boolean' } },
      required: ['city', 'guests', 'vegetarian'] };
    const parsedResponse = await openai.responses.parse({
      model: 'gpt-4o-mini', input: 'A table in Lyon for 4 people',
      text: { format: { type: 'json_schema', name: 'booking', schema, strict: true } } });
    assert.deepEqual(parsedResponse.output_parsed, { city: 'Lyon', guests: 4, vegetarian: true });
    const parsedChat = await openai.chat.completions.parse({
      model: 'gpt-4o-mini', messages: [{ role: 'user', content: 'A table in Nice for 2' }],
      response_format: { type: 'json_schema',
                         json_schema: { name: 'booking', schema, strict: true } } });
    assert.deepEqual(parsedChat.choices[0].message.parsed,
                     { city: 'Nice', guests: 2, vegetarian: true });
  });

  test('a background response: status, an abandoned stream resumed, cancel', async () => {
    const openai = client();
    const stream = await openai.responses.create({
      model: 'gpt-4o-mini', background: true, stream: true,
      input: 'Please solve 3x + 4 = 19 and show every step of it' });
    const seen = [];
    for await (const event of stream) {
      seen.push(event);
      if (event.type === 'response.output_text.delta') break;  // the connection is dropped
    }
    const last = seen.at(-1).sequence_number;
    const id = seen[0].response.id;
    assert.equal(seen[0].response.status, 'queued');
    assert.equal((await openai.responses.retrieve(id)).status, 'completed');

    const resumed = await openai.responses.retrieve(id, { stream: true, starting_after: last });
    const rest = [];
    for await (const event of resumed) rest.push(event);
    assert.equal(rest[0].sequence_number, last + 1);
    assert.equal(rest.at(-1).type, 'response.completed');
    const text = [...seen, ...rest].filter((e) => e.type === 'response.output_text.delta')
      .map((e) => e.delta).join('');
    assert.equal(text, rest.at(-1).response.output[0].content[0].text);
    assert.match(text, /Solution: x = 5/);

    // The SDK's stream helper resumes by response id as well.
    const helper = openai.responses.stream({ response_id: id, starting_after: last });
    assert.match((await helper.finalResponse()).output_text, /x = 5/);

    const pending = await openai.responses.create({ model: 'gpt-4o-mini', background: true,
                                                    input: 'hi' });
    assert.equal(pending.status, 'queued');
    assert.equal((await openai.responses.cancel(pending.id)).status, 'cancelled');
    assert.equal((await openai.responses.retrieve(pending.id)).status, 'cancelled');
  });
});
