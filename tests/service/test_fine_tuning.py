"""Fine-tuning jobs: a job succeeds at status read number --run-polls with a fine-tuned model
that the models endpoints know, one checkpoint per epoch, a results file and paged events;
pause holds it, cancel ends it, a faulty training file fails it. Every answer is validated
against the API description by the test client."""

import unittest

from svc_testlib import Client, ServiceTestCase

TRAINING = (b'{"messages": [{"role": "user", "content": "Hi"}, '
            b'{"role": "assistant", "content": "Hello there"}]}\n') * 4


class FineTuningTest(ServiceTestCase):
    SERVICE_ARGS = ("--run-polls", "2")

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.training = cls.client.upload("train.jsonl", TRAINING, purpose="fine-tune").json["id"]

    def create(self, client=None, **members):
        body = {"model": "gpt-4o-mini", "training_file": self.training}
        body.update(members)
        return (client or self.client).ok("POST", "/fine_tuning/jobs", body, beta=False)

    def read(self, job_id, client=None):
        return (client or self.client).ok("GET", "/fine_tuning/jobs/" + job_id, beta=False)

    def test_a_job_succeeds_at_the_second_read(self):
        job = self.create(suffix="tutor", method={"type": "supervised", "supervised": {
            "hyperparameters": {"n_epochs": 3, "batch_size": 2}}}, metadata={"team": "a"})
        self.assertEqual((job["object"], job["status"], job["fine_tuned_model"]),
                         ("fine_tuning.job", "validating_files", None))
        running = self.read(job["id"])
        self.assertEqual(running["status"], "running")
        done = self.read(job["id"])
        self.assertEqual(done["status"], "succeeded")
        model = done["fine_tuned_model"]
        self.assertRegex(model, r"^ft:gpt-4o-mini:local:tutor:\w{8}$")
        self.assertEqual(done["hyperparameters"],
                         {"n_epochs": 3, "batch_size": 2, "learning_rate_multiplier": 1.8})
        # 4 examples of 10 words, three epochs.
        self.assertEqual(done["trained_tokens"], 4 * 10 * 3)
        self.assertEqual(self.read(job["id"]), done)
        self.assertEqual(self.client.ok("GET", "/models/" + model, beta=False)["id"], model)
        [results] = done["result_files"]
        csv = self.client.get("/files/%s/content" % results, beta=False).raw.decode()
        self.assertEqual(csv.splitlines()[0], "step,train_loss,train_accuracy")
        self.assertEqual(len(csv.splitlines()), 4)
        checkpoints = self.client.ok("GET", "/fine_tuning/jobs/%s/checkpoints" % job["id"],
                                     beta=False)["data"]
        # Newest first; two steps per epoch with batches of 2 from 4 examples.
        self.assertEqual([c["step_number"] for c in checkpoints], [6, 4, 2])
        self.assertEqual(checkpoints[0]["fine_tuned_model_checkpoint"], model)
        self.assertEqual(checkpoints[1]["fine_tuned_model_checkpoint"], model + ":ckpt-step-4")
        messages = [e["message"] for e in self.client.ok(
            "GET", "/fine_tuning/jobs/%s/events?limit=100" % job["id"], beta=False)["data"]]
        self.assertEqual(messages[0], "The job has successfully completed")
        self.assertEqual(messages[-1], "Validating training file: " + self.training)
        self.assertIn("Step 6/6: training loss=0.5", " ".join(messages))

    def test_events_page_with_after(self):
        job = self.create()
        for _ in range(2):
            self.read(job["id"])
        path = "/fine_tuning/jobs/%s/events" % job["id"]
        everything = self.client.ok("GET", path + "?limit=100", beta=False)["data"]
        seen, after = [], None
        while True:
            page = self.client.ok("GET", path + "?limit=3" + ("&after=" + after if after else ""),
                                  beta=False)
            seen += [e["id"] for e in page["data"]]
            if not page["has_more"]:
                break
            after = page["data"][-1]["id"]
        self.assertEqual(seen, [e["id"] for e in everything])
        self.assertGreater(len(seen), 6)

    def test_pause_holds_a_job_and_resume_goes_on(self):
        job = self.create()
        self.assertEqual(self.read(job["id"])["status"], "running")
        paused = self.client.ok("POST", "/fine_tuning/jobs/%s/pause" % job["id"], beta=False)
        # The description's statuses name no "paused": a paused job reads "queued".
        self.assertEqual(paused["status"], "queued")
        for _ in range(3):
            self.assertEqual(self.read(job["id"])["status"], "queued")
        self.assertError(self.client.post("/fine_tuning/jobs/%s/pause" % job["id"],
                                          beta=False), 400, "paused")
        resumed = self.client.ok("POST", "/fine_tuning/jobs/%s/resume" % job["id"], beta=False)
        self.assertEqual(resumed["status"], "running")
        self.assertEqual(self.read(job["id"])["status"], "succeeded")
        self.assertError(self.client.post("/fine_tuning/jobs/%s/resume" % job["id"],
                                          beta=False), 400)

    def test_cancel_ends_an_active_job_only(self):
        job = self.create()
        cancelled = self.client.ok("POST", "/fine_tuning/jobs/%s/cancel" % job["id"], beta=False)
        self.assertEqual(cancelled["status"], "cancelled")
        self.assertEqual(self.read(job["id"])["status"], "cancelled")
        self.assertError(self.client.post("/fine_tuning/jobs/%s/cancel" % job["id"],
                                          beta=False), 400, "cancelled")

    def test_a_faulty_training_file_fails_the_job(self):
        bad = self.client.upload("bad.jsonl", b'{"messages": []}\n[1, 2]\n',
                                 purpose="fine-tune").json["id"]
        job = self.create(training_file=bad)
        failed = self.read(job["id"])
        self.assertEqual(failed["status"], "failed")
        self.assertEqual(failed["error"]["code"], "invalid_training_file")
        self.assertIn("line 2", failed["error"]["message"])

    def test_invalid_creations(self):
        other = self.client.upload("x.txt", b"x", purpose="assistants").json["id"]
        cases = [
            ({"training_file": "file-missing"}, 404, "training_file"),
            ({"training_file": other}, 400, "training_file"),
            ({"validation_file": other}, 400, "validation_file"),
            ({"suffix": "x" * 65}, 400, "suffix"),
            ({"seed": -1}, 400, "seed"),
            ({"hyperparameters": {"n_epochs": 0}}, 400, "hyperparameters.n_epochs"),
            ({"method": {"type": "dpo", "dpo": {"hyperparameters": {"beta": "x"}}}}, 400,
             "method.dpo.hyperparameters.beta"),
            ({"method": {"type": "reinforcement"}}, 400, "method.reinforcement.grader"),
            ({"method": {"type": "magic"}}, 400, "method.type"),
            ({"model": None}, 400, "model"),
        ]
        for change, status, param in cases:
            with self.subTest(change=change):
                body = {"model": "gpt-4o-mini", "training_file": self.training}
                body.update(change)
                error = self.assertError(self.client.post("/fine_tuning/jobs", body,
                                                          beta=False), status)
                self.assertEqual(error["param"], param)

    def test_list_pages_and_filters_by_metadata(self):
        made = [self.create(metadata={"batch": "listing", "n": str(i)})["id"] for i in range(3)]
        page = self.client.ok("GET", "/fine_tuning/jobs?limit=2&metadata[batch]=listing",
                              beta=False)
        self.assertEqual([j["id"] for j in page["data"]], made[:0:-1])
        self.assertTrue(page["has_more"])
        rest = self.client.ok("GET", "/fine_tuning/jobs?limit=2&metadata[batch]=listing&after="
                              + page["data"][-1]["id"], beta=False)
        self.assertEqual(([j["id"] for j in rest["data"]], rest["has_more"]), ([made[0]], False))
        one = self.client.ok("GET", "/fine_tuning/jobs?metadata[n]=1", beta=False)["data"]
        self.assertEqual([j["id"] for j in one], [made[1]])

    def test_azure_form(self):
        azure = Client(self.service, prefix="/openai/deployments/ft", azure=True)
        job = self.create(client=azure)
        for _ in range(2):
            job = self.read(job["id"], client=azure)
        self.assertEqual(job["status"], "succeeded")
        checkpoints = azure.ok("GET", "/fine_tuning/jobs/%s/checkpoints?limit=1" % job["id"],
                               beta=False)
        self.assertEqual((len(checkpoints["data"]), checkpoints["has_more"]), (1, True))


if __name__ == "__main__":
    unittest.main()
