// The official OpenAI Node SDK (6.x) against the endpoint families beyond assistants and
// responses: uploads, batches, fine-tuning jobs, speech, vector-store search, embeddings with
// dimensions, streamed transcriptions, and file listings paged by the SDK's own auto-paging.
// Run by run-families-sdk-tests, which installs the SDK and passes its folder in
// OZK_NODE_SDK_DIR; the service runs with --run-polls 2.
'use strict';

const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const path = require('node:path');
const { describe, test } = require('node:test');

const { useBundledService } = require('./service_harness.cjs');

const sdkDir = process.env.OZK_NODE_SDK_DIR;
const { OpenAI, toFile } = require(path.join(sdkDir, 'node_modules', 'openai'));
const svc = useBundledService('ozk-sdk-families-');

function client(azure) {
  const base = azure ? svc.baseURL + '/openai/v1' : svc.baseURL + '/v1';
  return svc.recording(new OpenAI({ apiKey: 'sk-test', baseURL: base, maxRetries: 0 }));
}

async function upload(openai, name, text, purpose) {
  return openai.files.create({ file: await toFile(Buffer.from(text), name), purpose });
}

// Reads until the status leaves the given ones; bounded, never timed.
async function settle(read, active) {
  for (let i = 0; i < 10; i += 1) {
    const current = await read();
    if (!active.includes(current.status)) return current;
  }
  throw new Error('did not settle');
}

describe('endpoint families through the SDK', () => {
  test('uploads: parts become one file, in the order named, md5 checked', async () => {
    const openai = client();
    const pieces = ['{"a": 1}\n', '{"b": 2}\n', '{"c": 3}\n'];
    const whole = pieces.join('');
    const created = await openai.uploads.create({
      filename: 'parts.jsonl', purpose: 'batch', bytes: Buffer.byteLength(whole),
      mime_type: 'text/jsonl' });
    assert.equal(created.status, 'pending');
    const parts = [];
    for (const piece of pieces) {
      parts.push(await openai.uploads.parts.create(created.id, {
        data: await toFile(Buffer.from(piece), 'part') }));
    }
    const done = await openai.uploads.complete(created.id, {
      part_ids: parts.map((p) => p.id),
      md5: crypto.createHash('md5').update(whole).digest('hex') });
    assert.equal(done.status, 'completed');
    assert.equal(done.file.bytes, Buffer.byteLength(whole));
    const content = await openai.files.content(done.file.id);
    assert.equal(await content.text(), whole);
    const other = await openai.uploads.create({
      filename: 'x.jsonl', purpose: 'batch', bytes: 3, mime_type: 'text/jsonl' });
    assert.equal((await openai.uploads.cancel(other.id)).status, 'cancelled');
    await assert.rejects(openai.uploads.complete(other.id, { part_ids: [] }),
                         (error) => error.status === 400);
  });

  test('batches: requests answered through the engine, custom_id kept', async () => {
    const openai = client();
    const lines = [
      { custom_id: 'eq', method: 'POST', url: '/v1/chat/completions',
        body: { model: 'gpt-4o-mini', messages: [{ role: 'user', content: 'Solve 3x = 9' }] } },
      { custom_id: 'bad', method: 'POST', url: '/v1/chat/completions',
        body: { model: 'gpt-4o-mini' } },
    ];
    const input = await upload(openai, 'batch.jsonl',
                               lines.map((l) => JSON.stringify(l)).join('\n') + '\n', 'batch');
    const batch = await openai.batches.create({
      input_file_id: input.id, endpoint: '/v1/chat/completions', completion_window: '24h' });
    assert.equal(batch.status, 'validating');
    const done = await settle(() => openai.batches.retrieve(batch.id),
                              ['validating', 'in_progress', 'finalizing']);
    assert.equal(done.status, 'completed');
    assert.deepEqual(done.request_counts, { total: 2, completed: 1, failed: 1 });
    const output = (await (await openai.files.content(done.output_file_id)).text())
      .trim().split('\n').map((l) => JSON.parse(l));
    assert.equal(output[0].custom_id, 'eq');
    assert.match(output[0].response.body.choices[0].message.content, /x = 3/);
    const errors = (await (await openai.files.content(done.error_file_id)).text())
      .trim().split('\n').map((l) => JSON.parse(l));
    assert.equal(errors[0].custom_id, 'bad');
    assert.equal(errors[0].response.status_code, 400);
    const listed = [];
    for await (const item of openai.batches.list({ limit: 1 })) listed.push(item.id);
    assert.ok(listed.includes(batch.id));
  });

  test('fine_tuning.jobs: succeeds with a model, events and checkpoints paged', async () => {
    const openai = client();
    const example = JSON.stringify({ messages: [{ role: 'user', content: 'Hi' },
                                                { role: 'assistant', content: 'Hello' }] });
    const training = await upload(openai, 'train.jsonl', (example + '\n').repeat(3),
                                  'fine-tune');
    const job = await openai.fineTuning.jobs.create({
      model: 'gpt-4o-mini', training_file: training.id, suffix: 'sdk',
      method: { type: 'supervised', supervised: { hyperparameters: { n_epochs: 3 } } } });
    assert.equal(job.status, 'validating_files');
    const paused = await openai.fineTuning.jobs.pause(job.id);
    assert.equal(paused.status, 'queued');
    assert.equal((await openai.fineTuning.jobs.resume(job.id)).status, 'validating_files');
    const done = await settle(() => openai.fineTuning.jobs.retrieve(job.id),
                              ['validating_files', 'queued', 'running']);
    assert.equal(done.status, 'succeeded');
    assert.match(done.fine_tuned_model, /^ft:gpt-4o-mini:local:sdk:/);
    const checkpoints = [];
    for await (const c of openai.fineTuning.jobs.checkpoints.list(job.id, { limit: 1 })) {
      checkpoints.push(c.step_number);
    }
    assert.deepEqual(checkpoints, [9, 6, 3]);
    const events = [];
    for await (const e of openai.fineTuning.jobs.listEvents(job.id, { limit: 2 })) {
      events.push(e.message);
    }
    assert.equal(events[0], 'The job has successfully completed');
    assert.ok(events.includes('Fine-tuning job paused'));
    const cancelled = await openai.fineTuning.jobs.create({
      model: 'gpt-4o-mini', training_file: training.id });
    assert.equal((await openai.fineTuning.jobs.cancel(cancelled.id)).status, 'cancelled');
    const model = await openai.models.retrieve(done.fine_tuned_model);
    assert.equal(model.id, done.fine_tuned_model);
  });

  test('audio.speech: a WAV that grows with the text; transcription streamed', async () => {
    const openai = client();
    async function speak(input) {
      const answer = await openai.audio.speech.create({
        model: 'gpt-4o-mini-tts', voice: 'alloy', input, response_format: 'wav' });
      return Buffer.from(await answer.arrayBuffer());
    }
    const short = await speak('Hello');
    const long = await speak('Hello there, this sentence is a good deal longer.');
    assert.equal(short.subarray(0, 4).toString('latin1'), 'RIFF');
    assert.equal(short.subarray(8, 12).toString('latin1'), 'WAVE');
    assert.ok(long.length > short.length * 2);
    await assert.rejects(openai.audio.speech.create({
      model: 'tts-1', voice: 'alloy', input: 'x', response_format: 'mp3' }),
                         (error) => error.status === 400 && /wav/.test(error.message));
    const stream = await openai.audio.transcriptions.create({
      file: await toFile(long, 'speech.wav'), model: 'gpt-4o-transcribe', stream: true });
    const deltas = [];
    let done;
    for await (const event of stream) {
      if (event.type === 'transcript.text.delta') deltas.push(event.delta);
      else done = event;
    }
    assert.equal(done.type, 'transcript.text.done');
    assert.equal(deltas.join(''), done.text);
    assert.match(done.text, /speech\.wav/);
  });

  test('vectorStores.search: ranked lines, filtered on attributes', async () => {
    const openai = client(true);
    const refunds = await upload(openai, 'refunds.txt', 'Refunds are paid in five days.\n',
                                 'assistants');
    const returns = await upload(openai, 'returns.txt', 'Returns of refunds need a receipt.\n',
                                 'assistants');
    const store = await openai.vectorStores.create({ name: 'sdk search' });
    await openai.vectorStores.files.create(store.id, {
      file_id: refunds.id, attributes: { team: 'billing' } });
    await openai.vectorStores.files.create(store.id, {
      file_id: returns.id, attributes: { team: 'support' },
      chunking_strategy: { type: 'static', static: { max_chunk_size_tokens: 200,
                                                     chunk_overlap_tokens: 50 } } });
    const updated = await openai.vectorStores.files.update(returns.id, {
      vector_store_id: store.id, attributes: { team: 'support', year: 2025 } });
    assert.equal(updated.attributes.year, 2025);
    const all = [];
    for await (const hit of openai.vectorStores.search(store.id, { query: 'refunds paid' })) {
      all.push(hit);
    }
    assert.deepEqual(all.map((h) => h.filename), ['refunds.txt', 'returns.txt']);
    assert.equal(all[0].content[0].text, 'Refunds are paid in five days.');
    const filtered = await openai.vectorStores.search(store.id, {
      query: 'refunds', max_num_results: 5, rewrite_query: true,
      filters: { type: 'and', filters: [{ type: 'eq', key: 'team', value: 'support' },
                                        { type: 'gte', key: 'year', value: 2024 }] } });
    assert.deepEqual(filtered.data.map((h) => h.file_id), [returns.id]);
  });

  test('embeddings with dimensions, as floats and as the SDK\'s base64', async () => {
    const openai = client();
    const decoded = await openai.embeddings.create({
      model: 'text-embedding-3-small', input: ['red apple', 'green pear'], dimensions: 32 });
    assert.equal(decoded.data.length, 2);
    assert.equal(decoded.data[0].embedding.length, 32);
    const floats = await openai.embeddings.create({
      model: 'text-embedding-3-small', input: ['red apple', 'green pear'], dimensions: 32,
      encoding_format: 'float' });
    floats.data[0].embedding.forEach((value, index) => {
      assert.ok(Math.abs(value - decoded.data[0].embedding[index]) < 1e-6);
    });
    await assert.rejects(openai.embeddings.create({
      model: 'text-embedding-3-small', input: 'x', dimensions: 4096 }),
                         (error) => error.status === 400);
  });

  test('files.list: purpose, order and the SDK\'s auto-paging across three pages', async () => {
    const openai = client();
    const made = [];
    for (let i = 0; i < 5; i += 1) {
      made.push((await upload(openai, `page${i}.jsonl`, '{}\n', 'user_data')).id);
    }
    const pages = [];
    let page = await openai.files.list({ purpose: 'user_data', limit: 2, order: 'asc' });
    pages.push(page.data.map((f) => f.id));
    while (page.hasNextPage()) {
      page = await page.getNextPage();
      pages.push(page.data.map((f) => f.id));
    }
    assert.deepEqual(pages, [made.slice(0, 2), made.slice(2, 4), made.slice(4)]);
    const seen = [];
    for await (const file of openai.files.list({ purpose: 'user_data', limit: 2 })) {
      seen.push(file.id);
    }
    assert.deepEqual(seen, [...made].reverse());
    const after = await openai.files.list({ purpose: 'user_data', order: 'asc',
                                            after: made[2] });
    assert.deepEqual(after.data.map((f) => f.id), made.slice(3));
  });
});
