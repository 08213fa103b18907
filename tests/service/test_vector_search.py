"""Vector-store search (BM25 over the stored lines, attribute filters, score threshold, query
rewriting), file attributes and chunking strategies, and file listings with purpose, limit,
order and after. Every answer is validated against the API description by the test client."""

import unittest

from svc_testlib import Client, ServiceTestCase

FILES = {
    "refunds.txt": (b"Refunds are paid within five days.\nShipping takes two weeks.\n",
                    {"team": "billing", "year": 2024, "public": True}),
    "returns.txt": (b"Returns of refunds need a receipt.\nOpening hours are nine to five.\n",
                    {"team": "support", "year": 2022, "public": False}),
    "notes.txt": (b"Refunds for gift cards are never paid.\n", {}),
}


class VectorSearchTest(ServiceTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.ids = {}
        for name, (data, _) in FILES.items():
            cls.ids[name] = cls.client.upload(name, data).json["id"]
        cls.store = cls.client.ok("POST", "/vector_stores", {"name": "search"})["id"]
        for name, (_, attributes) in FILES.items():
            cls.client.ok("POST", "/vector_stores/%s/files" % cls.store,
                          {"file_id": cls.ids[name], "attributes": attributes or None})

    def search(self, client=None, **members):
        return (client or self.client).ok("POST", "/vector_stores/%s/search" % self.store,
                                          members)

    def files_found(self, **members):
        return [self.name_of(hit["file_id"]) for hit in self.search(**members)["data"]]

    def name_of(self, file_id):
        return next(name for name, ident in self.ids.items() if ident == file_id)

    def test_results_are_ranked_lines_with_their_file(self):
        found = self.search(query="refunds paid")
        self.assertEqual(found["search_query"], ["refunds paid"])
        hits = found["data"]
        self.assertEqual([self.name_of(h["file_id"]) for h in hits],
                         ["refunds.txt", "notes.txt", "returns.txt"])
        self.assertEqual(hits[0]["content"], [{"type": "text",
                                               "text": "Refunds are paid within five days."}])
        self.assertEqual(hits[0]["attributes"], FILES["refunds.txt"][1])
        self.assertEqual(hits[0]["filename"], "refunds.txt")
        scores = [h["score"] for h in hits]
        self.assertEqual(scores, sorted(scores, reverse=True))
        self.assertTrue(all(0 < s < 1 for s in scores))
        self.assertEqual(len(self.search(query="refunds paid", max_num_results=1)["data"]), 1)
        self.assertEqual(self.search(query="refunds paid"), found)

    def test_filters_on_attributes(self):
        query = "refunds"
        cases = [
            ({"type": "eq", "key": "team", "value": "billing"}, ["refunds.txt"]),
            ({"type": "ne", "key": "team", "value": "billing"}, ["returns.txt"]),
            ({"type": "gte", "key": "year", "value": 2023}, ["refunds.txt"]),
            ({"type": "lt", "key": "year", "value": 2024}, ["returns.txt"]),
            ({"type": "in", "key": "team", "value": ["support", "sales"]}, ["returns.txt"]),
            ({"type": "nin", "key": "team", "value": ["support"]}, ["refunds.txt"]),
            ({"type": "eq", "key": "public", "value": True}, ["refunds.txt"]),
            # A boolean is no number: true must not equal 1.
            ({"type": "eq", "key": "public", "value": 1}, []),
            ({"type": "gt", "key": "team", "value": 5}, []),
            ({"type": "or", "filters": [{"type": "eq", "key": "team", "value": "support"},
                                        {"type": "gt", "key": "year", "value": 2023}]},
             ["refunds.txt", "returns.txt"]),
            ({"type": "and", "filters": [
                {"type": "eq", "key": "public", "value": False},
                {"type": "or", "filters": [{"type": "eq", "key": "year", "value": 2022}]}]},
             ["returns.txt"]),
        ]
        for flt, expected in cases:
            with self.subTest(filters=flt):
                self.assertEqual(sorted(self.files_found(query=query, filters=flt)), expected)

    def test_threshold_and_rewrite(self):
        scores = [h["score"] for h in self.search(query="refunds paid")["data"]]
        above = self.search(query="refunds paid",
                            ranking_options={"ranker": "none", "score_threshold": scores[1]})
        self.assertEqual([h["score"] for h in above["data"]], scores[:2])
        rewritten = self.search(query="How are the refunds paid?", rewrite_query=True)
        self.assertEqual(rewritten["search_query"], ["refunds paid"])
        self.assertEqual(rewritten["data"], self.search(query="refunds paid")["data"])

    def test_invalid_searches(self):
        cases = [
            ({"query": ""}, "query"),
            ({"query": "x", "max_num_results": 51}, "max_num_results"),
            ({"query": "x", "rewrite_query": "yes"}, "rewrite_query"),
            ({"query": "x", "ranking_options": {"score_threshold": 2}},
             "ranking_options.score_threshold"),
            ({"query": "x", "ranking_options": {"ranker": "best"}}, "ranking_options.ranker"),
            ({"query": "x", "filters": {"type": "like", "key": "a", "value": "b"}},
             "filters.type"),
            ({"query": "x", "filters": {"type": "in", "key": "a", "value": "b"}},
             "filters.value"),
            ({"query": "x", "filters": {"type": "and", "filters": [{"type": "eq", "key": "",
                                                                    "value": 1}]}},
             "filters.filters[0].key"),
            ({"query": "x", "filters": {"type": "gt", "key": "a", "value": True}},
             "filters.value"),
        ]
        for body, param in cases:
            with self.subTest(body=body):
                answer = self.client.post("/vector_stores/%s/search" % self.store, body)
                self.assertEqual(self.assertError(answer, 400)["param"], param)
        deep = {"type": "eq", "key": "a", "value": 1}
        for _ in range(20):
            deep = {"type": "and", "filters": [deep]}
        self.assertError(self.client.post("/vector_stores/%s/search" % self.store,
                                          {"query": "x", "filters": deep}), 400, "nest")

    def test_attributes_update_and_chunking(self):
        file_id = self.client.upload("chunky.txt", b"alpha beta\n").json["id"]
        store = self.client.ok("POST", "/vector_stores", {
            "file_ids": [file_id], "chunking_strategy": {"type": "static", "static": {
                "max_chunk_size_tokens": 200, "chunk_overlap_tokens": 100}}})["id"]
        path = "/vector_stores/%s/files/%s" % (store, file_id)
        link = self.client.ok("GET", path)
        self.assertEqual(link["chunking_strategy"]["static"],
                         {"max_chunk_size_tokens": 200, "chunk_overlap_tokens": 100})
        updated = self.client.ok("POST", path, {"attributes": {"lang": "en", "pages": 3}})
        self.assertEqual(updated["attributes"], {"lang": "en", "pages": 3})
        hit = self.client.ok("POST", "/vector_stores/%s/search" % store, {
            "query": "alpha", "filters": {"type": "eq", "key": "pages", "value": 3}})["data"]
        self.assertEqual(hit[0]["attributes"], {"lang": "en", "pages": 3})
        content = self.client.ok("GET", path + "/content")
        self.assertEqual(content["data"][0]["text"], "alpha beta")
        auto = self.client.upload("auto.txt", b"gamma\n").json["id"]
        attached = self.client.ok("POST", "/vector_stores/%s/files" % store, {
            "file_id": auto, "chunking_strategy": {"type": "auto"}})
        self.assertEqual(attached["chunking_strategy"]["static"]["max_chunk_size_tokens"], 800)
        bad = [
            ({"attributes": {"k" * 65: "v"}}, "attributes"),
            ({"attributes": {"k": "v" * 513}}, "attributes"),
            ({"attributes": {"k": [1]}}, "attributes"),
            ({"attributes": {str(i): i for i in range(17)}}, "attributes"),
        ]
        for body, param in bad:
            with self.subTest(body=str(body)[:40]):
                self.assertEqual(self.assertError(self.client.post(path, body), 400)["param"],
                                 param)
        for strategy in ({"type": "static", "static": {"max_chunk_size_tokens": 99,
                                                       "chunk_overlap_tokens": 0}},
                         {"type": "static", "static": {"max_chunk_size_tokens": 200,
                                                       "chunk_overlap_tokens": 101}},
                         {"type": "auto", "static": {}}, {"type": "other"}):
            with self.subTest(strategy=strategy):
                self.assertError(self.client.post("/vector_stores/%s/files" % store, {
                    "file_id": auto, "chunking_strategy": strategy}), 400, "chunking_strategy")

    def test_file_batches_take_per_file_attributes(self):
        first = self.client.upload("b1.txt", b"one\n").json["id"]
        second = self.client.upload("b2.txt", b"two\n").json["id"]
        store = self.client.ok("POST", "/vector_stores", {})["id"]
        self.client.ok("POST", "/vector_stores/%s/file_batches" % store, {"files": [
            {"file_id": first, "attributes": {"n": 1}},
            {"file_id": second, "attributes": {"n": 2},
             "chunking_strategy": {"type": "static", "static": {
                 "max_chunk_size_tokens": 300, "chunk_overlap_tokens": 0}}}]})
        links = {link["id"]: link for link in self.client.ok(
            "GET", "/vector_stores/%s/files" % store)["data"]}
        self.assertEqual((links[first]["attributes"], links[second]["attributes"]),
                         ({"n": 1}, {"n": 2}))
        self.assertEqual(links[second]["chunking_strategy"]["static"]["max_chunk_size_tokens"],
                         300)
        self.assertError(self.client.post("/vector_stores/%s/file_batches" % store, {
            "file_ids": [first], "files": [{"file_id": first}]}), 400, "exclude")

    def test_azure_form(self):
        azure = Client(self.service, prefix="/openai/deployments/x", azure=True)
        self.assertEqual(self.search(client=azure, query="receipt")["data"][0]["file_id"],
                         self.ids["returns.txt"])


class FileListingTest(ServiceTestCase):
    def test_purpose_limit_order_and_after(self):
        made = []
        for index in range(5):
            purpose = "batch" if index % 2 == 0 else "assistants"
            made.append((self.client.upload("f%d.jsonl" % index, b"{}\n" * (index + 1),
                                            purpose=purpose).json, purpose))
        batch_ids = [f["id"] for f, purpose in made if purpose == "batch"]
        for index in range(16):
            self.client.upload("v%d.png" % index, b"x", purpose="vision")
        everything = self.client.ok("GET", "/files", beta=False)
        # Without a limit, the description's default of 10000 lists them all (it listed 20).
        self.assertEqual(len(everything["data"]), 21)
        self.assertFalse(everything["has_more"])
        cases = [
            ("?purpose=batch", batch_ids[::-1], False),
            ("?purpose=batch&order=asc", batch_ids, False),
            ("?purpose=batch&order=asc&limit=2", batch_ids[:2], True),
            ("?purpose=batch&order=asc&limit=2&after=" + batch_ids[1], batch_ids[2:], False),
            ("?order=asc&limit=1&after=" + made[3][0]["id"], [made[4][0]["id"]], True),
            ("?purpose=fine-tune", [], False),
        ]
        for query, expected, more in cases:
            with self.subTest(query=query):
                page = self.client.ok("GET", "/files" + query, beta=False)
                self.assertEqual([f["id"] for f in page["data"]], expected)
                self.assertEqual(page["has_more"], more)
                if expected:
                    self.assertEqual((page["first_id"], page["last_id"]),
                                     (expected[0], expected[-1]))
        sizes = {f["id"]: f["bytes"] for f in everything["data"]}
        self.assertEqual(sizes[made[4][0]["id"]], 15)
        for query in ("?limit=0", "?limit=10001", "?order=up", "?after=file-missing"):
            with self.subTest(query=query):
                self.assertError(self.client.get("/files" + query, beta=False), 400)


if __name__ == "__main__":
    unittest.main()
